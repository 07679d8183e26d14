#pragma once

#include "database/BuiltStatement.h"
#include "database/SearchRunner.h"
#include "database/SearchSql.h"
#include "database/SqlAnswerThread.h"
#include "platform/LaterLoopTurn.h"
#include "state/AnalysisResultListener.h"
#include "state/SearchQuery.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <set>

namespace vexa
{

class AnalysisDataService;
class AudioLibraryItem;
class FavouritesModel;
class LibraryState;
class MainLog;
class SampleListModel;
class TagsModel;
class VexaModel;

// Runs the searches of one plug-in instance on its own read-only connection:
// turns the model's SearchQuery into SQL (SearchSql), picks how to run it
// (SearchPlan), counts the result and fills the paged sample list around a
// requested row (SearchRunner), records the tags and keys of the result and
// keeps the multi-selection within it. Message thread only; every call but
// findMatchingSamples runs synchronously and holds no read transaction when
// it returns.
class LocalSearchService : private AnalysisResultListener
{
public:
    using Aliases = SearchSql::Aliases;

    static constexpr int busyTimeoutMs = SearchRunner::busyTimeoutMs;
    static constexpr juce::int64 memoryMapBytes = SearchRunner::memoryMapBytes;

    LocalSearchService (VexaModel& model, SampleListModel& list, TagsModel& tagsModel,
                        FavouritesModel& favouritesModel, LibraryState& libraryState, MainLog& mainLog);
    ~LocalSearchService();

    // Lets the process-wide in-memory index answer the searches it can
    // (LocalDataService::getSearchIndex); SQL answers the rest, and all of
    // them until the index is ready.
    void useSearchIndex (SearchIndex& index) noexcept
    {
        searchIndex = &index;
        runner.setIndex (&index);
    }

    // The analysis results' writes wait a frame after each answer shown, so
    // the answer paints without a write tick ahead of it; after they are
    // written, the index reads them in a turn of its own, not in the next key's.
    void holdWritesAfterAnswers (AnalysisDataService* analysis);

    // Opens (or re-opens) the read-only connection. Errors reach the caller.
    void open (const juce::File& databaseFile);
    bool isOpen() const noexcept { return runner.isOpen(); }
    void close();

    // Runs the model's current search: the window is centred on the row, the
    // result counted and paged, its tags and keys recorded and the selection
    // kept within it. A search that fails leaves the previous result in place.
    void getMatchingSamples (int rowToInclude, bool resetRandomHistory, bool clearText);

    // The same search for a user's action, which needn't see its result at
    // once: where SQL alone would answer and take long (a large library
    // before the index is ready) it is answered on a thread of its own and
    // shown when it comes; the list shows the previous result until then,
    // and only the latest such search is shown.
    void findMatchingSamples (int rowToInclude, bool resetRandomHistory, bool clearText);
    // Whether a search asked of findMatchingSamples is still to be shown.
    bool isAnswerPending() const noexcept { return sqlThread.isBusy(); }
    // Libraries of fewer files than this are answered on the message thread.
    static constexpr int answerOffThreadFromFiles = 50000;
    void setAnswerOffThreadFromFiles (int files) noexcept { offThreadFromFiles = files; }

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
    // Rows and "all" are those the list shows: while a newer search's answer
    // is out they are the shown result's, not the model's newer search's.
    void addRowsToSelection (int firstRow, int lastRow);
    void selectAllMatching();
    // The search whose result the list shows (the model's, before any).
    SearchQuery getShownQuery() const;

    // The library item of the file, from the list's cache or the database;
    // empty when it can't be loaded.
    std::shared_ptr<AudioLibraryItem> getItem (int fileId);
    // The same from the database alone, for a file changed on disk.
    std::shared_ptr<AudioLibraryItem> readItem (int fileId);

    // Errors reach the caller.
    int countTaggedFiles();
    void refreshLibrarySampleCount();
    // The library's size as countTaggedFiles counts it, read on a connection
    // of its own: for a thread other than the message thread. Errors, and a
    // stop asked half way, reach the caller.
    static int countTaggedFilesIn (const std::string& databasePath, const StopToken& stop)
    {
        return SearchRunner::countTaggedFilesIn (databasePath, stop);
    }
    // The database the searches read; empty when closed.
    std::string getDatabasePath() const { return runner.getDatabasePath(); }

    bool isShowingSelection() const noexcept { return showingSelection; }
    // Whether the in-memory index, not SQL, answered the last search.
    bool lastAnsweredByIndex() const noexcept { return runner.lastAnsweredByIndex(); }
    // The results kept for searches that narrow or repeat them let go: the
    // next search is evaluated afresh (a benchmark of the search itself).
    void forgetRecentResults() noexcept { runner.forgetRecentResults(); }

    // The search's SQL; SearchSql has the rest of it.
    static void buildWhereClause (BuiltStatement& statement, const SearchQuery& query, const Aliases& aliases)
    {
        SearchSql::buildWhereClause (statement, query, aliases);
    }
    static BuiltStatement buildQuery (const SearchQuery& query, bool countOnly, bool innerOnly)
    {
        return SearchSql::buildQuery (query, countOnly, innerOnly);
    }
    static BuiltStatement buildIdQuery (const SearchQuery& query, int firstRow, int lastRow)
    {
        return SearchSql::buildIdQuery (query, firstRow, lastRow);
    }
    static bool isSelectionTableName (const juce::String& name) { return SearchSql::isSelectionTableName (name); }

private:
    void syncSelectionTable (const SearchQuery& query);
    bool answersOffThread (const SearchQuery& query);
    // The model's search, without its text when asked.
    SearchQuery currentQuery (bool clearText) const;
    void restoreWindow (std::pair<int, int> window, int currentRow);
    void showAnswer (const SearchQuery& query, int rowToInclude, bool resetRandomHistory, const SearchRunner::SqlAnswer& answer);
    void keepSelectionWithinResult (const SearchQuery& query);
    void holdWrites();
    void analysisResultReceived (const AnalysisResult& result) override;
    void log (const juce::String& text) const;

    bool showingSelection = false;
    std::optional<SearchQuery> shownQuery;
    VexaModel& model;
    SampleListModel& list;
    LibraryState& libraryState;
    MainLog& mainLog;
    SearchRunner runner;
    // Made at the first analysis result; goes before the runner it calls.
    std::unique_ptr<LaterLoopTurn> indexCatchUp;
    SearchIndex* searchIndex = nullptr;
    AnalysisDataService* writesToHold = nullptr;
    int offThreadFromFiles = answerOffThreadFromFiles;
    // Last: its thread ends before anything its answers reach goes.
    SqlAnswerThread sqlThread;

    JUCE_DECLARE_NON_COPYABLE (LocalSearchService)
};

} // namespace vexa
