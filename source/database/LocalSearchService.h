#pragma once

#include "database/BuiltStatement.h"
#include "state/SearchQuery.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>

#include <memory>
#include <set>

namespace vexa
{

class AudioLibraryItem;
class FavouritesModel;
class LibraryState;
class MainLog;
class MultipleSelectionModel;
class SampleListModel;
class TagsModel;
class VexaModel;

// Runs the searches of one plug-in instance on its own read-only connection:
// turns the model's SearchQuery into SQL, counts the result, fills the paged
// sample list around a requested row, records the tags and keys of the result
// and keeps the multi-selection within it. Message thread only; every call
// runs synchronously and holds no read transaction when it returns.
class LocalSearchService
{
public:
    // Names the WHERE builder writes its conditions on.
    struct Aliases
    {
        juce::String fileTags { "ft2" };
        juce::String files { "files" };
        bool locationOnFileTags = true;
    };

    // What the inner page subquery is built for.
    enum class InnerForm
    {
        page,      // ordered and cut to the query's window
        count,     // unordered; recent files capped
        innerOnly  // unordered, uncut: the base of the derived queries
    };

    static constexpr int busyTimeoutMs = 250;
    static constexpr juce::int64 memoryMapBytes = 268435456;

    LocalSearchService (VexaModel& model, SampleListModel& list);
    ~LocalSearchService();

    // Opens (or re-opens) the read-only connection. Errors reach the caller.
    void open (const juce::File& databaseFile);
    bool isOpen() const noexcept { return connection != nullptr; }
    void close();

    // Runs the model's current search: the window is centred on the row, the
    // result counted and paged, its tags and keys recorded and the selection
    // kept within it. A search that fails leaves the previous result in place.
    void getMatchingSamples (int rowToInclude, bool resetRandomHistory, bool clearText);

    // Pages the current result to another window without counting it again.
    void loadWindow (int windowStart, int windowSize);

    // Counts (unless the query skips it) and loads the page; false, with the
    // list untouched, when a statement failed.
    bool runQuery (const SearchQuery& query);

    // Sets and returns the list's total size. Errors reach the caller.
    int countMatches (const SearchQuery& query);

    // Loads the query's page into the list's window.
    void runSampleQuery (const SearchQuery& query);

    void updateAvailableTags (const SearchQuery& query);
    void updateAvailableKeys (SearchQuery& query);

    void selectMatchingIds (const SearchQuery& query, bool restrict, bool addRange, int firstRow, int lastRow);
    void addRowsToSelection (int firstRow, int lastRow);
    void selectAllMatching();

    // The library item of the file, from the list's cache or the database;
    // empty when it can't be loaded.
    std::shared_ptr<AudioLibraryItem> getItem (int fileId);

    // Errors reach the caller.
    int countTaggedFiles();
    void refreshLibrarySampleCount();

    bool isShowingSelection() const noexcept { return showingSelection; }

    // SQL assembly. Every value that is not a program-made integer is bound.
    static void buildWhereClause (BuiltStatement& statement, const SearchQuery& query, const Aliases& aliases);
    static BuiltStatement buildInnerQuery (const SearchQuery& query, InnerForm form, bool walkSortIndex = false);
    static BuiltStatement buildQuery (const SearchQuery& query, bool countOnly, bool innerOnly);
    static BuiltStatement buildIdQuery (const SearchQuery& query, int firstRow, int lastRow);
    static BuiltStatement buildAvailableTagsQuery (const SearchQuery& query);
    static BuiltStatement buildAvailableKeysQuery (const SearchQuery& query);
    static juce::String buildOrdering (const SearchQuery& query, const juce::String& alias, bool walkSortIndex = false);

    // Date added and file size have an index each. Written as NULLS LAST, their
    // ordering lets the page walk that index and stop after its rows instead
    // of sorting the whole result; the rows and their order are the same. The
    // walk pays one row lookup per file it passes, so it is taken only when the
    // page lies early in a result that is known to be large.
    static bool pageCanWalkSortIndex (const SearchQuery& query, int resultSize);
    static BuiltStatement buildQueryWalkingSortIndex (const SearchQuery& query);

    // One keystroke runs several statements over the same result. When the
    // result has to be counted anyway, its file ids are kept in a table of the
    // search connection's own, and the page, tags and keys read that instead
    // of evaluating the whole search again.
    static constexpr const char* resultTable = "temp.search_result";
    static constexpr const char* createResultTable = "CREATE TEMP TABLE IF NOT EXISTS search_result (file_id INTEGER PRIMARY KEY)";
    static constexpr const char* emptyResultTable = "DELETE FROM temp.search_result";
    static bool canKeepResult (const SearchQuery& query);
    // The tags and keys of a result are those of a wider search when the
    // query narrows by tags (any of them) or by keys.
    static bool keptResultServesTags (const SearchQuery& query) { return query.matchAllTags || query.tags.empty(); }
    static bool keptResultServesKeys (const SearchQuery& query) { return query.keyTags.empty(); }
    static BuiltStatement buildResultFill (const SearchQuery& query);
    static BuiltStatement buildPageFromResult (const SearchQuery& query);
    static BuiltStatement buildAvailableTagsFromResult();
    static BuiltStatement buildAvailableKeysFromResult();
    // The same keys found by asking, key by key, whether the result holds a
    // file of it: far fewer lookups when the result is most of the library.
    static bool keysByProbing (int resultSize, int librarySize);
    static BuiltStatement buildAvailableKeysByProbingResult();

    // With no criterion but the hiding of store samples that are not
    // downloaded, the result is nearly the whole library. Listing it costs
    // more than the rest of the keystroke, so its size is the library's file
    // count less the hidden files, and its keys are probed key by key.
    // ignoringKeys: the key filter is left out (the keys query).
    static bool onlyHidesStoreSamples (const SearchQuery& query, bool ignoringKeys);
    static BuiltStatement buildHiddenStoreSampleCount();
    static BuiltStatement buildAvailableKeysOfLibrary (const SearchQuery& query);

    // A name the selection model made: "temp_" and 32 lower-case hex digits.
    static bool isSelectionTableName (const juce::String& name);

private:
    struct SampleRow;
    struct Count
    {
        int size = 0;
        bool isLibrarySize = false;
    };

    Count countInDatabase (const SearchQuery& query);
    std::vector<SampleRow> fetchPage (const SearchQuery& query);
    void applyCount (const Count& count);
    void applyPage (const std::vector<SampleRow>& rows);
    std::set<int> fetchIds (const SearchQuery& query, int firstRow, int lastRow);
    SQLite::Database& getConnection();
    bool hasKeptResult() const noexcept;
    struct LibraryCount
    {
        int taggedFiles = 0;
        int hiddenStoreSamples = 0;
    };
    LibraryCount countLibraryOfSnapshot();

    // Lets the statements of one search share the result its count kept.
    struct KeptResultScope
    {
        explicit KeptResultScope (LocalSearchService& owner);
        ~KeptResultScope();
        LocalSearchService& service;
    };
    void log (const juce::String& text) const;

    std::unique_ptr<SQLite::Database> connection;
    bool showingSelection = false;
    bool keepingResult = false;
    int keptResultSize = -1;
    // The size of the result counted for this search, kept or not; -1 when unknown.
    int countedResultSize = -1;
    // The library's file counts, reused until another connection changes the database.
    juce::int64 libraryCountVersion = -1;
    LibraryCount libraryCount;
    VexaModel& model;
    SampleListModel& list;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    juce::SharedResourcePointer<FavouritesModel> favouritesModel;
    juce::SharedResourcePointer<LibraryState> libraryState;
    juce::SharedResourcePointer<MainLog> mainLog;

    JUCE_DECLARE_NON_COPYABLE (LocalSearchService)
};

} // namespace vexa
