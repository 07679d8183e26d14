/*
 * Serves the rows of a long list from a loaded window, with placeholder items standing in for rows
 * outside it. A window slot either has its item or is held, knowing just a file id and a loaded
 * row number until the item is asked for and rowMaker makes it. Items are shared by file id
 * through the cache, and those removed by id are remembered weakly so that a living object can be
 * refilled. cacheLock guards the cache and the forgotten items, not the window. windowStart has to
 * be set before rows are placed, because each placing method counts from it.
 */
#include "state/SampleListModel.h"

#include "state/PreviewsFolder.h"
#include "platform/childFile.h"

#include <algorithm>
#include <unordered_set>

namespace vexa
{

SampleListModel::SampleListModel (MainLog& logToUse, const LibraryState& libraryStateToUse, FavouritesModel& favouritesToUse)
    : previewsFolder (getPreviewsFolderLocation()),
      loadingItem (std::make_shared<AudioLibraryItem> (favouritesToUse, placeholderListId, loadingName)),
      log (logToUse),
      libraryState (libraryStateToUse),
      favourites (favouritesToUse)
{
    // Registered last, when the lists that favouriteChanged walks already exist.
    favourites.addListener (this);
}

SampleListModel::~SampleListModel()
{
    // Unregistered first, so no favourite change arrives while the lists are being emptied.
    favourites.removeListener (this);
    rowCallback = nullptr;
    selectedReadAgainCallback = nullptr;
    randomHistory.clear();
    placeholders.clear();
    window.clear();

    const juce::ScopedLock sl (cacheLock);
    cache.clear();
    forgotten.clear();
}

juce::File SampleListModel::fileFor (int sourceId, const juce::String& folder, const juce::String& fileName)
{
    // getSourceRoot reports an unknown source to the caller.
    const auto root = libraryState.getSourceRoot (sourceId);
    // Folder paths are remembered per source and folder, so many rows of one folder work out its
    // path once and then only append the file name.
    auto key = std::make_pair (sourceId, folder);
    auto known = folderPaths.find (key);

    // The root is stored with the path: when a source has moved, the roots differ and the path is
    // built again.
    if (known == folderPaths.end() || known->second.root != root)
    {
        // A simple bound on memory: the whole map is dropped when full and fills again as rows ask
        // for paths.
        if (folderPaths.size() >= maxFolderPaths)
            folderPaths.clear();

        auto path = FolderPath { root, libraryState.getSourceFile (sourceId, folder, {}) };
        known = folderPaths.insert_or_assign (std::move (key), std::move (path)).first;
    }

    return childFile (known->second.folder, fileName);
}

//==============================================================================
SampleListModel::ItemPtr SampleListModel::getItem (int row)
{
    if (isRowLoaded (row))
    {
        const auto index = (size_t) (row - windowStart);
        // A held row gets its item at this point, on first use. The slot is read after the call
        // because making the row fills it.
        makeHeldRow (index);
        return window[index].item;
    }

    // The same object is returned each time the row is asked for, so makeItemForRow can later fill
    // the one the table already has.
    auto& placeholder = placeholders[row];

    if (placeholder == nullptr)
        placeholder = std::make_shared<AudioLibraryItem> (favourites, placeholderListId, pendingName);

    return placeholder;
}

bool SampleListModel::isRowLoaded (int row) const
{
    // With windowStart 100, row 120 is index 20 and needs at least 21 slots. A true result
    // promises a slot, not an item: the slot may be held or still empty.
    const auto index = row - windowStart;
    return index >= 0 && index < (int) window.size();
}

void SampleListModel::holdLoadedRow (int indexInPage, int fileId, int sourceId, int loadedRow)
{
    jassert (indexInPage >= 0 && loadedRow >= 0);
    const auto row = windowStart + indexInPage;

    // getSourceRoot reports an unknown source to the caller, as for a made row.
    libraryState.getSourceRoot (sourceId);

    // The selection is kept by file id, so its row number is found again as rows of a new window
    // come in.
    if (fileId == selectedId)
        currentRow = row;

    // Rows may come in any order; slots skipped here stay empty until their own row arrives.
    if ((int) window.size() < indexInPage + 1)
        window.resize ((size_t) indexInPage + 1);

    window[(size_t) indexInPage] = WindowRow { nullptr, fileId, loadedRow };
    // The id index is only marked here and rebuilt at the next search, so loading a page does not
    // sort once per row.
    heldRowsByIdStale = true;

    // The table shows this row's pending object: it is filled now.
    if (placeholders.count (row) > 0)
        makeHeldRow ((size_t) indexInPage);
}

void SampleListModel::makeHeldRow (size_t indexInPage)
{
    auto& slot = window[indexInPage];

    // Nothing to do for a row that has its item, was already tried or is an empty slot, or while
    // no maker is set.
    if (slot.item != nullptr || slot.loadedRow < 0 || rowMaker == nullptr)
        return;

    const auto fileId = slot.fileId;
    // Cleared before the maker runs, so a call that comes back for this row stops at the check
    // above. It also means a row for which nothing was made is not tried again.
    const auto loadedRow = std::exchange (slot.loadedRow, -1);
    rowMaker->makeWindowRow ((int) indexInPage, loadedRow);

    // An analysis result that came while the row was held is applied now, then dropped, since the
    // item carries it from here on.
    if (const auto waiting = heldResults.find (fileId); waiting != heldResults.end())
    {
        if (const auto& item = window[indexInPage].item)
            applyResult (*item, waiting->second);

        heldResults.erase (waiting);
    }
}

// Gives null when the file has no held row in the window, which includes a row that already has
// its item.
SampleListModel::ItemPtr SampleListModel::makeHeldRowOf (int fileId)
{
    const auto index = findHeldRow (fileId);

    if (index < 0)
        return nullptr;

    makeHeldRow ((size_t) index);
    return window[(size_t) index].item;
}

int SampleListModel::findHeldRow (int fileId)
{
    if (heldRowsByIdStale)
    {
        heldRowsById.clear();

        // Only held rows are indexed, as pairs of file id and window index, sorted for the binary
        // search below.
        for (size_t i = 0; i < window.size(); ++i)
            if (window[i].item == nullptr && window[i].loadedRow >= 0)
                heldRowsById.emplace_back (window[i].fileId, i);

        std::sort (heldRowsById.begin(), heldRowsById.end());
        heldRowsByIdStale = false;
    }

    // Index 0 is the lowest partner for the id, so the search lands on the file's first held row:
    // among (7, 2), (9, 0), (9, 4), looking for 9 finds (9, 0).
    const auto found = std::lower_bound (heldRowsById.begin(), heldRowsById.end(), std::make_pair (fileId, (size_t) 0));

    if (found == heldRowsById.end() || found->first != fileId)
        return -1;

    // Making an item does not mark the index stale, so an entry can outlive its held state. The
    // slot itself is checked before the index is trusted.
    const auto index = found->second;

    if (index >= window.size())
        return -1;

    const auto& slot = window[index];

    if (slot.fileId != fileId || slot.item != nullptr || slot.loadedRow < 0)
        return -1;

    return (int) index;
}

SampleListModel::ItemPtr SampleListModel::makeItemForRow (int indexInPage, int fileId, const juce::String& folder,
                                                          const juce::String& fileName, int sourceId,
                                                          juce::int64 fileSize, juce::int64 dateAdded,
                                                          const juce::String& downloadLink,
                                                          const juce::String& previewLink)
{
    jassert (indexInPage >= 0);
    const auto row = windowStart + indexInPage;

    if (fileId == selectedId)
        currentRow = row;

    // getSourceRoot reports an unknown source to the caller, cached item or not.
    libraryState.getSourceRoot (sourceId);
    // The item comes from the first source that has one: the row's placeholder, the cache, a
    // forgotten object still in use, or a new object.
    ItemPtr item;
    bool refilled = false;

    if (const auto placeholder = placeholders.find (row); placeholder != placeholders.end())
    {
        // The table already holds this object for the row: fill it in place.
        item = placeholder->second;
        refillCachedItem (item, fileId, fileName, fileFor (sourceId, folder, fileName), sourceId, fileSize, dateAdded,
                          downloadLink, previewLink);
        placeholders.erase (placeholder);
    }
    else
    {
        // The lock covers the lookup and the creation together, so two threads cannot each make an
        // item for the same id. It is released before the callback below.
        const juce::ScopedLock sl (cacheLock);
        auto& entry = cache[fileId];

        // A row the cache holds (a scroll step's overlap with the window
        // before) keeps its item; its path is not worked out again.
        if (entry == nullptr)
        {
            const auto file = fileFor (sourceId, folder, fileName);
            entry = refillForgotten (fileId, fileName, file, sourceId, fileSize, dateAdded, downloadLink, previewLink);
            refilled = entry != nullptr;

            if (entry == nullptr)
                entry = std::make_shared<AudioLibraryItem> (favourites, fileId, fileName, file, sourceId, fileSize, dateAdded,
                                                            downloadLink, previewLink, previewsFolder);
        }

        item = entry;
    }

    // Runs only for a forgotten object whose data was just rewritten. Whoever shows the selected
    // item holds that same object and has to read it again.
    if (refilled && fileId == selectedId && selectedReadAgainCallback)
        selectedReadAgainCallback (item);

    return placeInWindow (indexInPage, std::move (item));
}

// A shortcut that needs no row data. Null tells the caller to go through makeItemForRow with the
// full data instead.
SampleListModel::ItemPtr SampleListModel::placeCachedItem (int indexInPage, int fileId)
{
    jassert (indexInPage >= 0);
    const auto row = windowStart + indexInPage;

    // A placeholder in use has to be filled in place, which the cached item cannot do for it.
    if (placeholders.count (row) > 0)
        return nullptr;

    ItemPtr item;
    {
        const juce::ScopedLock sl (cacheLock);
        // Uses find and not the index operator, which would leave an empty entry behind for a
        // missing id.
        const auto found = cache.find (fileId);

        if (found == cache.end() || found->second == nullptr)
            return nullptr;

        item = found->second;
    }

    // An unknown source is reported to the caller, as a made row reports it.
    libraryState.getSourceRoot (item->getSourceId());

    if (fileId == selectedId)
        currentRow = row;

    return placeInWindow (indexInPage, std::move (item));
}

SampleListModel::ItemPtr SampleListModel::placeInWindow (int indexInPage, ItemPtr item)
{
    if ((int) window.size() < indexInPage + 1)
        window.resize ((size_t) indexInPage + 1);

    auto& slot = window[(size_t) indexInPage];
    // A loadedRow of -1 marks the slot as no longer held. The id index may still list it, which
    // findHeldRow checks for.
    slot = WindowRow { item, item->getListId(), -1 };
    return item;
}

SampleListModel::ItemPtr SampleListModel::makeItem (int fileId, const juce::String& folder,
                                                    const juce::String& fileName, int sourceId,
                                                    juce::int64 fileSize, juce::int64 dateAdded,
                                                    const juce::String& downloadLink, const juce::String& previewLink)
{
    // Goes through the cache only: the item gets no window slot, and currentRow is not touched.
    return getOrCreateCachedItem (fileId, fileName, fileFor (sourceId, folder, fileName), sourceId, fileSize,
                                  dateAdded, downloadLink, previewLink);
}

bool SampleListModel::setWindow (int start, int size)
{
    // A range inside the present window needs no loading. With start 100 and size 200, asking for
    // 150 and 100 returns false, while 250 and 100 ends at 350 and returns true. Only the numbers
    // change here; the rows stay until they are replaced.
    if (start >= windowStart && start + size <= windowStart + windowSize)
        return false;

    windowStart = start;
    windowSize = size;
    return true;
}

void SampleListModel::centreWindowOn (int row, bool clearHistory)
{
    if (clearHistory)
        randomHistory.clear();

    // Has to come before windowStart changes, because pruning finds the rows of the random history
    // through the old start. When the history was cleared above, only the selected item survives.
    pruneCache();
    currentRow = -1;
    // Near the top the window starts at 0: were the offset 50, row 120 would give 70 and row 30
    // would give 0.
    windowStart = row < windowCentreOffset ? 0 : row - windowCentreOffset;
}

void SampleListModel::resizeWindow (int numRows)
{
    // A negative count becomes 0, as the cast to an unsigned size would otherwise turn it into a
    // huge number.
    window.resize ((size_t) std::max (0, numRows));
    heldRowsByIdStale = true;
}

void SampleListModel::clearWindow()
{
    log.log ("SampleListModel:: Clear sample list");

    {
        // Scrolling through a large result would otherwise keep an item for
        // every row passed. The window going out is what the next one
        // overlaps, so its items stay. Pruned at every window, each step
        // frees what it passed; pruned now and then, one step froze while it
        // freed several windows' items.
        const juce::ScopedLock sl (cacheLock);

        // The one extra is for the selected item, which may lie outside the window. A cache within
        // this size is left alone.
        if (cache.size() > window.size() + 1)
        {
            // Plain pointers are enough for the comparison, since the window still owns these
            // items until it is cleared below.
            std::unordered_set<const AudioLibraryItem*> kept;

            for (const auto& row : window)
                if (row.item != nullptr)
                    kept.insert (row.item.get());

            for (auto entry = cache.begin(); entry != cache.end();)
            {
                if (entry->first == selectedId || kept.count (entry->second.get()) > 0)
                    ++entry;
                else
                    entry = cache.erase (entry);
            }
        }
    }

    window.clear();
    window.shrink_to_fit();
    heldRowsByIdStale = true;
    // These results wait for held rows of the window that has just gone. Placeholders are kept, so
    // rows loaded next can still fill them.
    heldResults.clear();
    previewsFolder = getPreviewsFolderLocation();
}

void SampleListModel::reverseWindow()
{
    // Each slot takes its file id and loaded row number along, so held rows can still be made.
    // Only the positions in the id index are out of date.
    std::reverse (window.begin(), window.end());
    heldRowsByIdStale = true;
}

void SampleListModel::clearPlaceholders()
{
    placeholders.clear();
}

FileIdSet SampleListModel::getLoadedIds() const
{
    std::vector<int> ids;
    ids.reserve (window.size());

    for (const auto& row : window)
        if (row.item != nullptr || row.loadedRow >= 0)
            ids.push_back (row.fileId);

    return FileIdSet (std::move (ids));
}

void SampleListModel::setTotalSize (int numRows)
{
    log.log ("SampleListModel:: Set sample list size " + juce::String (numRows));
    totalSize = numRows;
}

void SampleListModel::setTotalSizeToLibrarySize()
{
    log.log ("SampleListModel:: Set sampleList size to library size");
    totalSize = libraryState.getTotalFileCount();
}

void SampleListModel::reset()
{
    // Unlike clearWindow, this keeps no item for overlap or selection. Placeholders and the random
    // history are not touched.
    window.clear();
    heldRowsByIdStale = true;
    heldResults.clear();

    {
        const juce::ScopedLock sl (cacheLock);
        cache.clear();
        forgotten.clear();
    }

    totalSize = 0;
    currentRow = -1;
    selectedId = -1;
}

//==============================================================================
void SampleListModel::setVisibleRange (int first, int last) noexcept
{
    visibleFirst = first;
    visibleLast = last;
}

void SampleListModel::itemReadAgain (const ItemPtr& item)
{
    // Passes on only the selected item; other items and null are ignored.
    if (item != nullptr && item->getListId() == selectedId && selectedReadAgainCallback)
        selectedReadAgainCallback (item);
}

void SampleListModel::notifyCurrentRow (bool select)
{
    // The row can be -1, when no row with the selected id has been placed since the window was
    // centred.
    if (rowCallback)
        rowCallback (currentRow, select);
}

//==============================================================================
int SampleListModel::pickRandomRow()
{
    // With a single row, avoiding the last pick would leave nothing to choose and the loop below
    // would not end.
    if (totalSize <= 1)
        return -1;

    // Rows of the history are not picked again while any other row is left;
    // with fewer rows than that, only the last pick is avoided.
    std::set<int> avoid (randomHistory.begin(), randomHistory.end());

    // While the set is smaller than the list, some row is free and the loop ends. With 5 rows and
    // a history of 1 and 3, the pick is 0, 2 or 4.
    if ((int) avoid.size() >= totalSize)
        avoid = { lastRandomRow };

    juce::Random random;
    random.setSeedRandomly();

    int row = 0;

    do
        row = random.nextInt (totalSize);
    while (avoid.count (row) > 0);

    lastRandomRow = row;
    randomHistory.push_back (row);

    // The oldest pick leaves first and may be chosen again.
    if ((int) randomHistory.size() > randomHistoryLimit)
        randomHistory.erase (randomHistory.begin());

    return row;
}

int SampleListModel::previousRandomRow()
{
    if (randomHistory.size() < 2)
        return -1;

    // The last entry is the row picked most recently, so it is dropped and the one before it
    // returned: 4, 9, 2 becomes 4, 9 and gives 9.
    randomHistory.pop_back();
    return randomHistory.back();
}

//==============================================================================
SampleListModel::ItemPtr SampleListModel::getCachedItem (int fileId)
{
    {
        // Locked for the lookup only, so the lock is not held while a held row is made below.
        const juce::ScopedLock sl (cacheLock);

        if (const auto found = cache.find (fileId); found != cache.end())
            return found->second;
    }

    // The window's rows are the message thread's; a held row asked for by
    // its file is made, as the table would make it, so that one item stands
    // for the file wherever it is asked for.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return nullptr;

    return makeHeldRowOf (fileId);
}

SampleListModel::ItemPtr SampleListModel::getOrCreateCachedItem (int fileId, const juce::String& name,
                                                                 const juce::File& file, int sourceId,
                                                                 juce::int64 fileSize, juce::int64 dateAdded,
                                                                 const juce::String& downloadLink,
                                                                 const juce::String& previewLink)
{
    const juce::ScopedLock sl (cacheLock);

    auto& entry = cache[fileId];

    // An item already cached is returned as it is, without applying the arguments. A forgotten one
    // is refilled before a new one is considered, so those still holding it see the new data.
    if (entry == nullptr)
        entry = refillForgotten (fileId, name, file, sourceId, fileSize, dateAdded, downloadLink, previewLink);

    if (entry == nullptr)
        entry = std::make_shared<AudioLibraryItem> (favourites, fileId, name, file, sourceId, fileSize, dateAdded,
                                                    downloadLink, previewLink);

    return entry;
}

void SampleListModel::refillCachedItem (const ItemPtr& item, int fileId, const juce::String& name,
                                        const juce::File& file, int sourceId, juce::int64 fileSize,
                                        juce::int64 dateAdded, const juce::String& downloadLink,
                                        const juce::String& previewLink)
{
    const juce::ScopedLock sl (cacheLock);
    item->setRowData (fileId, name, file, sourceId, fileSize, dateAdded, downloadLink, previewLink, previewsFolder);
    // An item already cached under this id stays there, as emplace does not replace it. The row
    // then shows its own object, and favouriteChanged reaches both through the window and the
    // cache.
    cache.emplace (fileId, item);
}

void SampleListModel::removeFromCache (const std::set<int>& fileIds)
{
    const juce::ScopedLock sl (cacheLock);

    for (const auto id : fileIds)
    {
        if (const auto found = cache.find (id); found != cache.end())
        {
            // Stored as a weak reference: the object lives on only if someone else holds it, and
            // refillForgotten can then bring it back.
            forgotten[id] = found->second;
            cache.erase (found);
        }
    }

    // Goes up on every call, even when none of the ids was cached.
    ++itemsForgotten;
}

SampleListModel::ItemPtr SampleListModel::refillForgotten (int fileId, const juce::String& name, const juce::File& file,
                                                          int sourceId, juce::int64 fileSize, juce::int64 dateAdded,
                                                          const juce::String& downloadLink, const juce::String& previewLink)
{
    // Both callers hold cacheLock. The entry is used once and removed whether or not its object is
    // still alive; null makes the caller create a new item.
    const auto found = forgotten.find (fileId);

    if (found == forgotten.end())
        return nullptr;

    auto item = found->second.lock();
    forgotten.erase (found);

    if (item != nullptr)
        item->setRowData (fileId, name, file, sourceId, fileSize, dateAdded, downloadLink, previewLink, previewsFolder);

    return item;
}

void SampleListModel::clearCache()
{
    log.log ("SampleListModel:: clearing cache");

    const juce::ScopedLock sl (cacheLock);
    cache.clear();
    // Dropping the weak references too means a later request for an id makes a new object, even if
    // an old one is still in use.
    forgotten.clear();
    ++itemsForgotten;
}

void SampleListModel::pruneCache()
{
    const juce::ScopedLock sl (cacheLock);

    // Strong references keep these items alive while the cache is emptied and refilled. They are
    // the selected item and the random history's rows inside the window.
    std::vector<ItemPtr> kept;

    if (selectedId != -1 && ! cache.empty())
        if (const auto selected = cache.find (selectedId); selected != cache.end())
            kept.push_back (selected->second);

    for (const auto row : randomHistory)
        if (isRowLoaded (row))
            if (const auto& item = window[(size_t) (row - windowStart)].item)
                kept.push_back (item);

    cache.clear();

    // The selected item can also be in the history; emplace ignores the second entry.
    for (const auto& item : kept)
        cache.emplace (item->getListId(), item);

    // Entries whose object is gone can no longer be refilled and would only pile up.
    for (auto entry = forgotten.begin(); entry != forgotten.end();)
        entry = entry->second.expired() ? forgotten.erase (entry) : std::next (entry);
}

size_t SampleListModel::getCacheSize() const
{
    const juce::ScopedLock sl (cacheLock);
    return cache.size();
}

//==============================================================================
void SampleListModel::analysisResultReceived (const AnalysisResult& result)
{
    ItemPtr item;

    {
        const juce::ScopedLock sl (cacheLock);

        if (const auto found = cache.find (result.fileId); found != cache.end())
            item = found->second;
    }

    // A row held by id and not shown yet is not read for its result (that
    // reads the rows around it too): the result waits for the row's item.
    if (item == nullptr && juce::MessageManager::existsAndIsCurrentThread() && findHeldRow (result.fileId) >= 0)
    {
        // A newer result for the same file replaces the waiting one. The thread test comes before
        // the search because the window belongs to the message thread.
        heldResults.insert_or_assign (result.fileId, result);
        return;
    }

    // With neither an item nor a held row, the result is dropped here.
    if (item != nullptr)
        applyResult (*item, result);
}

void SampleListModel::applyResult (AudioLibraryItem& item, const AnalysisResult& result)
{
    item.setAnalysis ((int) result.length, result.loop, result.tempo, result.key, result.hash);
    item.setPeakLevel (result.peakLevel);
}

void SampleListModel::favouriteChanged (int fileId)
{
    const auto everyItem = fileId == FavouritesModel::anyFileChanged;
    // An item can be in both the window and the cache; this set makes sure it sends one message.
    std::unordered_set<AudioLibraryItem*> told;

    const auto tell = [&] (const ItemPtr& item)
    {
        if (item != nullptr && (everyItem || item->getListId() == fileId) && told.insert (item.get()).second)
            item->sendChangeMessage();
    };

    // Rows of the window may have left the cache when it was pruned.
    for (const auto& row : window)
        tell (row.item);

    if (everyItem)
    {
        tell (loadingItem);

        for (const auto& entry : placeholders)
            tell (entry.second);

        // Holding the lock is fine here because change messages are asynchronous: listeners do not
        // run inside this loop.
        const juce::ScopedLock sl (cacheLock);

        for (const auto& entry : cache)
            tell (entry.second);
    }
    else
    {
        // May make the item of a held row, which changes the window, so it comes after the loop
        // over the window.
        tell (getCachedItem (fileId));
    }
}

} // namespace vexa
