#pragma once

#include "database/RecentSearchResults.h"
#include "database/SearchIndex.h"
#include "database/SearchPageRow.h"
#include "database/SearchPlan.h"
#include "platform/StopToken.h"
#include "state/FileIdSet.h"
#include "state/SearchQuery.h"
#include "state/WindowRowMaker.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vexa
{

class AudioLibraryItem;
class FavouritesModel;
class LibraryState;
class MainLog;
class SampleListModel;
class TagsModel;

// Runs the search statements on one instance's own read-only connection and
// fills its paged sample list with their rows: the list holds a window's rows
// by file id, and the runner makes a row's item from the row it read when the
// row is first shown or asked for. Message thread only; holds no read
// transaction between calls.
class StoppableRead;

class SearchRunner : private WindowRowMaker
{
public:
    static constexpr int busyTimeoutMs = 250;
    // Mapped pages count against the instance's memory for as long as it
    // lives, while the search index, not SQL, answers nearly every keystroke:
    // no map, the pages SQL reads come through the system's page cache.
    static constexpr juce::int64 memoryMapBytes = 0;

    SearchRunner (SampleListModel& list, TagsModel& tagsModel, FavouritesModel& favouritesModel,
                  LibraryState& libraryState, MainLog& mainLog);
    ~SearchRunner() override;

    // The shared in-memory index that answers the searches it can; without
    // one (or until it is ready) SQL answers them all.
    void setIndex (SearchIndex* sharedIndex) noexcept
    {
        index = sharedIndex;
        recentResults.forget();
    }

    // Opens (or re-opens) the read-only connection. Errors reach the caller.
    void open (const juce::File& databaseFile);
    // The connections opened from here on answer on a thread of their own:
    // they cache few pages (see keepScanPageCacheSmall), and their statements
    // end (and throw) as soon as the check is true, so that an answer no
    // longer wanted stops early.
    void answerOnItsOwnThread (std::function<bool()> interruptCheck) { interrupted = std::move (interruptCheck); }
    bool isOpen() const noexcept { return connection != nullptr; }
    void close();

    // Lets the statements of one search share the result its count kept;
    // the result table is emptied when the scope ends.
    class SearchScope
    {
    public:
        explicit SearchScope (SearchRunner& owner);
        ~SearchScope();

    private:
        SearchRunner& runner;
        JUCE_DECLARE_NON_COPYABLE (SearchScope)
    };

    // Counts (unless the query skips it) and loads the page; false, with the
    // list untouched, when a statement failed.
    bool runQuery (const SearchQuery& query);

    // Whether the index, not SQL, answered the last runQuery.
    bool lastAnsweredByIndex() const noexcept { return answeredByIndex; }
    // Whether the index's answer to the last runQuery looked only at the
    // files of a result it gave before.
    bool lastAnswerNarrowedAnEarlierOne() const noexcept { return answerNarrowed; }
    void forgetRecentResults() noexcept { recentResults.forget(); }

    struct Count
    {
        int size = 0;
        bool isLibrarySize = false;
    };

    // What a search that SQL alone answers gives, read on a thread other than
    // the message thread (by a runner of its own) and shown on it.
    struct SqlAnswer
    {
        bool ok = false;
        std::optional<Count> count;
        SearchPageRowList rows;
        std::optional<std::set<int>> tags, keys;
    };

    // Whether the index would answer the query now (message thread).
    bool indexAnswers (const SearchQuery& query);
    // Brings a ready index up to the writes committed so far, as a search
    // would, so that the next search finds nothing to read again (message thread).
    void catchUpIndex();
    // The count the library's own figures give the query, if any (message thread).
    std::optional<Count> countKnownFor (const SearchQuery& query);
    // Any thread, on this runner's own connection: the count (the known one,
    // when the query takes it), the page, the tags when asked and the keys.
    SqlAnswer answerBySql (const SearchQuery& query, const std::optional<Count>& known, int librarySize, bool withTags);
    // Message thread: the answer's count and page put in the list, as runQuery does.
    void showSqlAnswer (const SearchQuery& query, const SqlAnswer& answer);

    // Sets and returns the list's total size. Errors reach the caller.
    int countMatches (const SearchQuery& query);

    // Loads the query's page into the list's window; failures are logged.
    void runSampleQuery (const SearchQuery& query);

    // The tags and keys present in the result; nothing when the statement failed (logged).
    std::optional<std::set<int>> fetchAvailableTags (const SearchQuery& query);
    std::optional<std::set<int>> fetchAvailableKeys (const SearchQuery& query);

    // The ids of the query's result, or of its rows first to last. Errors reach the caller.
    FileIdSet fetchIds (const SearchQuery& query, int firstRow, int lastRow);

    // The library item of the file, from the list's cache or the database;
    // empty when it can't be loaded.
    std::shared_ptr<AudioLibraryItem> getItem (int fileId);
    // The same from the database alone, for a file changed on disk: the item
    // the list let go of and something still holds is filled again.
    std::shared_ptr<AudioLibraryItem> readItem (int fileId);

    // Errors reach the caller.
    int countTaggedFiles();
    // The same count on a read-only connection of its own to the database
    // file, for another thread. Errors, and a stop asked half way, reach the
    // caller as an exception.
    static int countTaggedFilesIn (const std::string& databasePath, const StopToken& stop);
    // Empty when closed.
    std::string getDatabasePath() const { return connection != nullptr ? connection->getFilename() : std::string(); }

private:
    using SampleRow = SearchPageRow;
    struct LibraryCount
    {
        int taggedFiles = 0;
        int hiddenStoreSamples = 0;
    };

    // What the index answered for the current search, reused by its tags and keys.
    struct IndexedSearch
    {
        SearchIndexData* data = nullptr;
        uint64_t version = 0;
        SearchIndexData::Result result;
        std::vector<int> favourites, selection;
    };

    std::optional<Count> countByShortcut (SearchPlan::Count method, const SearchQuery& query);
    Count countInDatabase (const SearchQuery& query);
    Count countByStatements (SearchPlan::Count method, const SearchQuery& query);
    std::optional<std::set<int>> keysFor (const SearchQuery& query, int librarySize);
    void showCountAndWindow (const SearchQuery& query, const Count& count);
    bool runIndexed (const SearchQuery& query, Count& count, SearchPageRowList& rows);
    std::optional<IndexedSearch> evaluateIndexed (const SearchQuery& query);
    bool pageFromOrderedResult (const SearchQuery& query, SearchPageRowList& rows);
    std::optional<FileIdSet> indexedIds (const SearchQuery& query, int firstRow, int lastRow);
    std::optional<SearchIndexData::Result> indexedResultFor (const SearchQuery& query);
    int countWithStatements (SearchPlan::Count method, const SearchQuery& query);
    SearchPageRowList fetchPage (const SearchQuery& query, int librarySize);
    void applyCount (const Count& count);
    // False when a row to be kept as it was is no longer held by the list.
    // The rows are held by id until shown, or (runSampleQuery's page, over
    // a window the list still holds) made now.
    bool applyPage (SearchPageRowList rows, bool holdRows);
    void applyRow (int indexInPage, const SampleRow& row);
    void makeWindowRow (int indexInPage, int loadedRow) override;
    // Reads the window's unread rows around this one: from the index they
    // were placed by while it still holds them, else by SQL.
    void readHeldRows (size_t loadedRow);
    SearchPageRowList rowsBySql (const std::vector<int>& fileIds);
    void holdWindowOf (const SearchIndexData& data, const SearchQuery& query);
    void keepRoomOf (SearchPageRowList rows);
    std::set<int> fetchIntegers (const BuiltStatement& built);
    LibraryCount countLibraryOfSnapshot();
    SQLite::Database& getConnection();
    IndexRefreshReads& getRefreshReads();
    void log (const juce::String& text) const;

    std::unique_ptr<SQLite::Database> connection;
    // The index's catch-up reads on that connection; gone before it.
    std::unique_ptr<IndexRefreshReads> refreshReads;
    // On a runner answering on its own thread: its reads stop once interrupted.
    std::unique_ptr<StoppableRead> stoppable;
    std::function<bool()> interrupted;
    SearchPlan::ResultSoFar result;
    SearchIndex* index = nullptr;
    std::optional<IndexedSearch> indexed;
    RecentSearchResults recentResults;

    // The current search's whole result in display order, for its window loads.
    struct OrderedResult
    {
        SearchIndexData* data = nullptr;
        uint64_t version = 0;
        std::vector<int> fileIds;
        uint64_t serial = 0;
    };
    std::optional<OrderedResult> ordered;
    uint64_t orderedSerial = 0;
    // The rows of the ordered result the last window load put in the list.
    // A scroll step's next window overlaps it; where the list still holds
    // those rows' items, unchanged since, they are placed again as they are.
    struct ServedRows
    {
        uint64_t serial = 0;
        size_t first = 0, last = 0;
    };
    std::optional<ServedRows> served;
    // The rows of the last window load, by their place in it; which of them
    // have their items made; and the list's count of items let go when they
    // were read (a row never made is kept as read only while nothing was).
    SearchPageRowList windowRows;
    std::vector<bool> windowRowMade;
    juce::uint32 windowRowsForgotten = 0;
    // The room of the window before, emptied, for the next window's rows:
    // a window of a thousand rows is mapped pages of its own, and mapping
    // (and faulting in) fresh ones at each keystroke waits on the process's
    // memory map, which other threads' page faults hold.
    SearchPageRowList spareRows;
    // The index the window's unread rows were placed by, and whether their
    // tags read backwards (by file id, descending).
    const SearchIndexData* windowData = nullptr;
    bool windowReversesTags = false;
    bool servedNow = false;
    bool answeredByIndex = false;
    bool answerNarrowed = false;
    // The library's file counts, reused until another connection changes the database.
    juce::int64 libraryCountVersion = -1;
    LibraryCount libraryCount;
    SampleListModel& list;
    TagsModel& tagsModel;
    FavouritesModel& favouritesModel;
    LibraryState& libraryState;
    MainLog& mainLog;

    JUCE_DECLARE_NON_COPYABLE (SearchRunner)
};

} // namespace vexa
