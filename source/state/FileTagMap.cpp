/*
 * Maps files to tag lists in two layers: compact arrays filled by addLoaded, and a hash map of
 * lists edited since. Reads look in the map first, so an entry there replaces the loaded list
 * entirely, even when it is empty. Edits go through changeable, which copies the loaded list into
 * the map once and leaves the arrays alone. Removing a tag everywhere is the exception and
 * rewrites both layers.
 */
#include "state/FileTagMap.h"

#include <algorithm>

namespace vexa
{

void FileTagMap::addLoaded (int fileId, int tagId)
{
    // Once one row has gone to the changed lists, all later rows follow, since the arrays can no
    // longer be assumed to hold the newest list.
    if (! changed.empty() || (! fileIds.empty() && fileId < fileIds.back()))
    {
        append (fileId, tagId);
        return;
    }

    if (fileIds.empty() || fileId != fileIds.back())
    {
        // The leading 0 is the first file's start; from then on the last entry marks the end of
        // the last file's tags.
        if (starts.empty())
            starts.push_back (0);

        fileIds.push_back (fileId);
        starts.push_back (starts.back());
    }

    tagIds.push_back (tagId);
    // Rows (3, 7), (3, 9), (5, 7) give fileIds 3, 5, starts 0, 2, 3 and tagIds 7, 9, 7.
    ++starts.back();
}

int FileTagMap::loadedIndexOf (int fileId) const
{
    const auto found = std::lower_bound (fileIds.begin(), fileIds.end(), fileId);
    return found != fileIds.end() && *found == fileId ? (int) (found - fileIds.begin()) : -1;
}

std::vector<int> FileTagMap::get (int fileId) const
{
    if (const auto found = changed.find (fileId); found != changed.end())
        return found->second;

    const int index = loadedIndexOf (fileId);
    if (index < 0)
        return {};

    return { tagIds.begin() + starts[(size_t) index], tagIds.begin() + starts[(size_t) index + 1] };
}

std::vector<int>& FileTagMap::changeable (int fileId)
{
    if (const auto found = changed.find (fileId); found != changed.end())
        return found->second;

    return changed.emplace (fileId, get (fileId)).first->second;
}

void FileTagMap::append (int fileId, int tagId)
{
    changeable (fileId).push_back (tagId);
}

void FileTagMap::appendIfMissing (int fileId, int tagId)
{
    auto& ids = changeable (fileId);

    if (std::find (ids.begin(), ids.end(), tagId) == ids.end())
        ids.push_back (tagId);
}

void FileTagMap::remove (int fileId, int tagId)
{
    // Copies the loaded list into the map even if the tag turns out to be missing.
    auto& ids = changeable (fileId);
    const auto found = std::find (ids.begin(), ids.end(), tagId);

    if (found != ids.end())
        ids.erase (found);
}

void FileTagMap::clear (int fileId)
{
    // The empty entry must stay in the map: erasing it would bring the loaded tags back.
    changeable (fileId).clear();
}

void FileTagMap::clear()
{
    releaseStorage (fileIds);
    releaseStorage (starts);
    releaseStorage (tagIds);
    releaseStorage (changed);
}

void FileTagMap::removeTagEverywhere (int tagId)
{
    for (auto& entry : changed)
        entry.second.erase (std::remove (entry.second.begin(), entry.second.end(), tagId), entry.second.end());

    // The loaded lists close up over the removed tag in one pass.
    uint32_t kept = 0;
    for (size_t file = 0; file < fileIds.size(); ++file)
    {
        const auto begin = starts[file];
        const auto end = starts[file + 1];
        // Both bounds are read before this write, and the next file's start is still the old one
        // when its turn comes. Since kept never passes i, no unread tag is overwritten.
        starts[file] = kept;

        for (auto i = begin; i < end; ++i)
            if (tagIds[i] != tagId)
                tagIds[kept++] = tagIds[i];
    }

    // The end marker has no file of its own, so the loop doesn't reach it.
    if (! starts.empty())
        starts.back() = kept;

    tagIds.resize (kept);
}

void FileTagMap::reserve (size_t files, size_t rows)
{
    fileIds.reserve (files);
    starts.reserve (files + 1);
    tagIds.reserve (rows);
}

size_t FileTagMap::memoryBytes() const
{
    size_t bytes = fileIds.size() * sizeof (int32_t) + starts.size() * sizeof (uint32_t) + tagIds.size() * sizeof (int32_t);

    for (const auto& entry : changed)
        bytes += sizeof (entry) + 16 + entry.second.capacity() * sizeof (int);

    return bytes;
}

} // namespace vexa
