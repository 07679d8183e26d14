/*
 * Keeps a set of ids and the last changed id under one mutex, which each public method takes for
 * its own step. A change updates both under the lock, then announces it after release through a
 * change message and a posted listener call. Reads return values or copies, so an answer may be
 * out of date by the time the caller uses it.
 */
#include "state/FavouritesModel.h"

namespace vexa
{

void FavouritesModel::add (int fileId, bool notify)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ids.insert (fileId);
        // Recorded even when the id was already held or notify is false, so a silent change still
        // moves it.
        lastChangedId = fileId;
    }

    if (notify)
        notifyChanged (fileId);
}

void FavouritesModel::remove (int fileId, bool notify)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ids.erase (fileId);
        lastChangedId = fileId;
    }

    if (notify)
        notifyChanged (fileId);
}

bool FavouritesModel::contains (int fileId) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ids.count (fileId) != 0;
}

int FavouritesModel::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) ids.size();
}

bool FavouritesModel::isEmpty() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ids.empty();
}

void FavouritesModel::clear()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        ids.clear();
        lastChangedId = anyFileChanged;
    }

    notifyChanged (anyFileChanged);
}

void FavouritesModel::notifyChanged (int fileId)
{
    sendChangeMessage();
    post (&FavouritesListener::favouriteChanged, fileId);
}

int FavouritesModel::getLastChangedId() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lastChangedId;
}

int FavouritesModel::countFavouritesIn (const FileIdSet& fileIds) const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (ids.empty())
        return 0;

    int favourites = 0;

    for (const auto id : fileIds)
        if (ids.count (id) != 0)
            ++favourites;

    // The full count is folded into the marker: with three ids given, two held return 2 and three
    // held return -1, not 3. A single held id also returns -1.
    if (favourites == (int) fileIds.size())
        return allFavourites;

    return favourites;
}

std::set<int> FavouritesModel::getIds() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return ids;
}

} // namespace vexa
