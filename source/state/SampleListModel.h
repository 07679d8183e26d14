#pragma once

#include "state/AnalysisResultListener.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesListener.h"
#include "state/FavouritesModel.h"
#include "state/FileIdSet.h"
#include "state/LibraryState.h"
#include "state/WindowRowMaker.h"
#include "platform/MainLog.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexa
{

// The current search result as the sample table sees it: the total size, one
// loaded window of rows, "Pending" placeholders for rows outside it, a cache
// of items by file id, the selected row, a cursor and the random-pick history.
// A window row may be held by its file id alone until it is shown or asked
// for: only then is its item made, by the window's row maker. Tells the items
// it holds when their favourite flag changes. One per plug-in instance.
// Message thread, except the item cache, whose operations may be called from
// any thread (a row held by id is made only on the message thread).
class SampleListModel : public juce::ChangeBroadcaster,
                        public AnalysisResultListener,
                        public FavouritesListener
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;
    using RowCallback = std::function<void (int row, bool select)>;

    static constexpr int defaultWindowSize = 1000;
    static constexpr int windowCentreOffset = 500;
    static constexpr int defaultRandomHistoryLimit = 20;
    static constexpr int placeholderListId = -1;
    static constexpr const char* loadingName = "Loading...";
    static constexpr const char* pendingName = "Pending";

    SampleListModel (MainLog& log, const LibraryState& libraryState, FavouritesModel& favourites);
    ~SampleListModel() override;

    // Rows and window
    // Makes the row's item first if the window holds the row by id only.
    ItemPtr getItem (int row);
    bool isRowLoaded (int row) const;
    // Throws std::out_of_range for an unregistered source.
    ItemPtr makeItemForRow (int indexInPage, int fileId, const juce::String& folder, const juce::String& fileName,
                            int sourceId, juce::int64 fileSize, juce::int64 dateAdded,
                            const juce::String& downloadLink, const juce::String& previewLink);
    // Puts the item the cache holds for this file at the row, as it is; null
    // when the cache has none or the table holds a pending object for the
    // row (which only a full row fills). Throws std::out_of_range when the
    // item's source is no longer registered.
    ItemPtr placeCachedItem (int indexInPage, int fileId);
    // Holds the row by its file id: the maker makes its item from its loaded
    // row when the row is first shown or asked for, or now when the table
    // already holds a pending object for the row. Throws std::out_of_range
    // for an unregistered source, as a made row does.
    void holdLoadedRow (int indexInPage, int fileId, int sourceId, int loadedRow);
    void setRowMaker (WindowRowMaker* maker) noexcept { rowMaker = maker; }
    void forgetRowMaker (const WindowRowMaker* maker) noexcept
    {
        if (rowMaker == maker)
            rowMaker = nullptr;
    }
    ItemPtr makeItem (int fileId, const juce::String& folder, const juce::String& fileName, int sourceId,
                      juce::int64 fileSize, juce::int64 dateAdded, const juce::String& downloadLink,
                      const juce::String& previewLink);
    // False when the range is already covered by the window.
    bool setWindow (int start, int size);
    void centreWindowOn (int row, bool clearHistory);
    std::pair<int, int> getWindowRange() const { return { windowStart, windowSize }; }
    void resizeWindow (int numRows);
    void clearWindow();
    void reverseWindow();
    void clearPlaceholders();
    FileIdSet getLoadedIds() const;
    void setTotalSize (int numRows);
    void setTotalSizeToLibrarySize();
    int getTotalSize() const noexcept { return totalSize; }
    bool fitsOnePage() const noexcept { return totalSize <= defaultWindowSize; }
    void reset();

    const ItemPtr& getLoadingItem() const noexcept { return loadingItem; }

    // Selection, cursor and visible rows
    void setSelectedId (int fileId) noexcept { selectedId = fileId; }
    int getSelectedId() const noexcept { return selectedId; }
    void setCurrentRow (int row) noexcept { currentRow = row; }
    int getCurrentRow() const noexcept { return currentRow; }
    void setCursorToCurrentRow() noexcept { cursor = currentRow; }
    void resetCursor() noexcept { cursor = -1; }
    int getCursor() const noexcept { return cursor; }
    void setVisibleRange (int first, int last) noexcept;
    int getVisibleFirst() const noexcept { return visibleFirst; }
    int getVisibleLast() const noexcept { return visibleLast; }
    void setRowCallback (RowCallback callback) { rowCallback = std::move (callback); }
    // Told when a read gives the selected file's item other tags, or another
    // name or path, than it held.
    void setSelectedReadAgainCallback (std::function<void (const ItemPtr&)> callback) { selectedReadAgainCallback = std::move (callback); }
    void itemReadAgain (const ItemPtr& item);
    void notifyCurrentRow (bool select);

    // Random rows: -1 when there is nothing to pick or go back to.
    int pickRandomRow();
    int previousRandomRow();
    bool hasRandomHistory() const noexcept { return randomHistory.size() >= 2; }
    const std::vector<int>& getRandomHistory() const noexcept { return randomHistory; }

    // Item cache; every operation holds the cache lock. On the message
    // thread, a window row held by the file's id has its item made first.
    ItemPtr getCachedItem (int fileId);
    ItemPtr getOrCreateCachedItem (int fileId, const juce::String& name, const juce::File& file, int sourceId,
                                   juce::int64 fileSize, juce::int64 dateAdded, const juce::String& downloadLink,
                                   const juce::String& previewLink);
    void refillCachedItem (const ItemPtr& item, int fileId, const juce::String& name, const juce::File& file,
                           int sourceId, juce::int64 fileSize, juce::int64 dateAdded,
                           const juce::String& downloadLink, const juce::String& previewLink);
    void removeFromCache (const std::set<int>& fileIds);
    void clearCache();
    // Keeps only the selected item and the loaded items of the random history.
    void pruneCache();
    size_t getCacheSize() const;
    // Counts the calls that let items go (removed or cleared): a row held by
    // id since an earlier count may be out of date.
    juce::uint32 getItemsForgotten() const noexcept { return itemsForgotten.load(); }

    // Writes a stored analysis into the cached item of its file, if any.
    void analysisResultReceived (const AnalysisResult& result) override;

    // Repaints the items of the file (every item it holds for anyFileChanged).
    void favouriteChanged (int fileId) override;

private:
    juce::File fileFor (int sourceId, const juce::String& folder, const juce::String& fileName);
    ItemPtr placeInWindow (int indexInPage, ItemPtr item);
    void makeHeldRow (size_t indexInPage);
    ItemPtr makeHeldRowOf (int fileId);
    // The window row holding the file by id, its item not made yet; -1 if none.
    int findHeldRow (int fileId);
    static void applyResult (AudioLibraryItem& item, const AnalysisResult& result);
    // The item let go of for the file, if something still holds it, filled
    // with the row read now. Cache lock held.
    ItemPtr refillForgotten (int fileId, const juce::String& name, const juce::File& file, int sourceId,
                             juce::int64 fileSize, juce::int64 dateAdded, const juce::String& downloadLink,
                             const juce::String& previewLink);

    // A window row: its item once made; until then, the index of its row
    // among those the maker loaded (-1 when there is none to make).
    struct WindowRow
    {
        ItemPtr item;
        int fileId = 0;
        int loadedRow = -1;
    };

    // The folder paths of the rows made so far, by library and folder text: a
    // page's thousand rows share few folders, so each folder's path is worked
    // out once for as long as its library's root stays where it is. Message
    // thread.
    struct FolderPath
    {
        juce::File root;
        juce::File folder;
    };
    struct FolderKeyHash
    {
        size_t operator() (const std::pair<int, juce::String>& key) const noexcept
        {
            return (size_t) key.second.hashCode64() * 31u + (size_t) key.first;
        }
    };
    static constexpr size_t maxFolderPaths = 4096;
    std::unordered_map<std::pair<int, juce::String>, FolderPath, FolderKeyHash> folderPaths;

    // Looked up again whenever the window is cleared for a new page.
    juce::File previewsFolder;
    ItemPtr loadingItem;
    RowCallback rowCallback;
    std::function<void (const ItemPtr&)> selectedReadAgainCallback;
    mutable juce::CriticalSection cacheLock;
    std::unordered_map<int, ItemPtr> cache;
    // Items let go of because their files changed (renamed, moved), while
    // something else (the selection, a window row) may still hold them: the
    // next read of the file refills that one item, so its holders follow.
    std::unordered_map<int, std::weak_ptr<AudioLibraryItem>> forgotten;
    std::vector<WindowRow> window;
    WindowRowMaker* rowMaker = nullptr;
    // The held rows by file id, sorted, worked out again on the first
    // look-up after the window changed.
    std::vector<std::pair<int, size_t>> heldRowsById;
    bool heldRowsByIdStale = true;
    // Analysis results for held rows, given to their items once made; let
    // go with the window, whose next rows are read with them.
    std::unordered_map<int, AnalysisResult> heldResults;
    std::atomic<juce::uint32> itemsForgotten { 0 };
    int totalSize = 0;
    std::map<int, ItemPtr> placeholders;
    MainLog& log;
    const LibraryState& libraryState;
    FavouritesModel& favourites;
    int windowStart = 0;
    int windowSize = defaultWindowSize;
    int currentRow = -1;
    int selectedId = -1;
    int randomHistoryLimit = defaultRandomHistoryLimit;
    int cursor = -1;
    int lastRandomRow = -1;
    int visibleFirst = 0;
    int visibleLast = 0;
    std::vector<int> randomHistory;

    JUCE_DECLARE_NON_COPYABLE (SampleListModel)
};

} // namespace vexa
