/*
 * Answers the model's searches for one sample list and keeps the list, the result's tags and keys,
 * and the multi-selection in step. getMatchingSamples runs a search at once through the runner;
 * findMatchingSamples hands it to sqlThread when the library is large and the index can't answer,
 * and showAnswer later applies what comes back. Both move the list's window before building the
 * query, since the query carries that window. shownQuery records the search behind the rows on
 * screen, so range and select-all requests use it rather than a newer model search.
 */
#include "database/LocalSearchService.h"

#include "database/AnalysisDataService.h"
#include "database/SearchIndex.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"

namespace vexa
{

namespace
{
    // Above this many result rows the selection is kept within the result by
    // one id query; at or below it, by the ids of the loaded window.
    constexpr int selectionWindowLimit = 1000;

    // A narrowing search lists only the tags its result holds.
    bool tagsMayNarrow (const SearchQuery& query)
    {
        // A query with none of these filters leaves the recorded result tags as they were, because
        // the search then skips its tag step.
        return query.matchAllTags || query.locationFiltered || query.multiSelectionOnly || query.favouritesOnly
            || ! query.textTags.empty() || query.text.isNotEmpty();
    }
}

LocalSearchService::LocalSearchService (VexaModel& modelToUse, SampleListModel& listToUse, TagsModel& tagsModel,
                                        FavouritesModel& favouritesModel, LibraryState& library, MainLog& log)
    : model (modelToUse),
      list (listToUse),
      libraryState (library),
      mainLog (log),
      runner (listToUse, tagsModel, favouritesModel, library, log),
      sqlThread (listToUse, tagsModel, favouritesModel, library, log)
{
}

LocalSearchService::~LocalSearchService()
{
    // Stops listening, since the analysis service may outlive this object and would otherwise go
    // on calling it.
    holdWritesAfterAnswers (nullptr);
}

void LocalSearchService::holdWritesAfterAnswers (AnalysisDataService* analysis)
{
    // The old service is left before the new one is joined, so this object listens to one at most;
    // null just detaches it.
    if (writesToHold != nullptr)
        writesToHold->removeListener (this);

    writesToHold = analysis;

    if (writesToHold != nullptr)
        writesToHold->addListener (this);
}

void LocalSearchService::analysisResultReceived (const AnalysisResult&)
{
    // A batch's results arrive together: one catch-up reads them all.
    if (searchIndex == nullptr)
        return;

    if (indexCatchUp == nullptr)
        indexCatchUp = std::make_unique<LaterLoopTurn> ([this] { runner.catchUpIndex(); });

    // While a turn is pending, further results add nothing: ten results arriving before it runs
    // lead to one catchUpIndex call, made outside this callback.
    if (! indexCatchUp->isPending())
        indexCatchUp->callAfter (0);
}

void LocalSearchService::open (const juce::File& databaseFile)
{
    log ("LocalSearchService::open");
    runner.open (databaseFile);
    sqlThread.open (databaseFile);
}

void LocalSearchService::close()
{
    sqlThread.close();
    runner.close();
    shownQuery.reset();
}

void LocalSearchService::log (const juce::String& text) const
{
    mainLog.log (text);
}

// A search that reads a large selection's table has it written first when it
// is out of date; other searches leave it unwritten.
void LocalSearchService::syncSelectionTable (const SearchQuery& query)
{
    model.getMultipleSelectionModel()->syncTempTableFor (query);
}

SearchQuery LocalSearchService::currentQuery (bool clearText) const
{
    auto query = model.buildSearchQuery (false);
    if (clearText)
        query.text = {};
    return query;
}

void LocalSearchService::restoreWindow (std::pair<int, int> window, int currentRow)
{
    list.setWindow (window.first, window.second);
    list.setCurrentRow (currentRow);
}

//==============================================================================
void LocalSearchService::getMatchingSamples (int rowToInclude, bool resetRandomHistory, bool clearText)
{
    log ("LocalSearchService::getMatchingSamples");
    log ("LocalSearchService:: rowToInclude : " + juce::String (rowToInclude));

    // This search is newer than any still out.
    sqlThread.forget();

    // Saved before the window moves, so a failed search can put back the window and row that
    // belong to the rows still shown.
    const auto previousWindow = list.getWindowRange();
    const auto previousRow = list.getCurrentRow();

    list.centreWindowOn (rowToInclude, resetRandomHistory);

    auto query = currentQuery (clearText);
    syncSelectionTable (query);

    // The result counted here serves this search's page, tags and keys.
    const SearchRunner::SearchScope searchScope (runner);

    if (! runQuery (query))
    {
        // The previous result stays, with its window.
        restoreWindow (previousWindow, previousRow);
        return;
    }

    if (tagsMayNarrow (query))
    {
        if (query.isEmpty())
            model.clearResultTagIds();
        else
            updateAvailableTags (query);
    }

    // Must come before the selection step: it clears keyFilterSuspended in this copy of the query,
    // and the id query for a large result then runs with the key filter no longer suspended.
    updateAvailableKeys (query);
    keepSelectionWithinResult (query);
    holdWrites();
}

void LocalSearchService::holdWrites()
{
    if (writesToHold != nullptr)
        writesToHold->holdWritesFor (AnalysisDataService::searchWriteHoldMs);
}

void LocalSearchService::keepSelectionWithinResult (const SearchQuery& query)
{
    auto& selection = *model.getMultipleSelectionModel();

    if (! selection.isEmpty())
    {
        // With 1,001 rows the ids are queried, with -1, -1 standing for the whole result; with
        // 1,000 the loaded ids are used and no query runs.
        if (list.getTotalSize() > selectionWindowLimit)
        {
            selectMatchingIds (query, true, false, -1, -1);
        }
        else
        {
            selection.keepOnly (list.getLoadedIds());
            selection.syncTempTable();
        }
    }

    selection.setResultSize (list.getTotalSize());
    list.sendChangeMessage();
    list.clearPlaceholders();
}

// A large library's SQL reads it whole for most searches; the selection's own
// table is read on the message thread's connection.
bool LocalSearchService::answersOffThread (const SearchQuery& query)
{
    // With the default limit, 49,999 files stay on the message thread and 50,000 may leave it. The
    // runner is asked about the index last, only when the first two tests pass.
    return libraryState.getTotalFileCount() >= offThreadFromFiles && ! query.multiSelectionOnly
        && ! runner.indexAnswers (query);
}

void LocalSearchService::findMatchingSamples (int rowToInclude, bool resetRandomHistory, bool clearText)
{
    if (! answersOffThread (currentQuery (clearText)))
    {
        getMatchingSamples (rowToInclude, resetRandomHistory, clearText);
        return;
    }

    log ("LocalSearchService:: asking SQL off the message thread, rowToInclude : " + juce::String (rowToInclude));

    // The question reads the window the search will have; the list keeps
    // the one it shows until the answer comes.
    const auto previousWindow = list.getWindowRange();
    const auto previousRow = list.getCurrentRow();
    // The random history is not reset here, because showAnswer centres the window again with the
    // caller's flag once there is a result to show.
    list.centreWindowOn (rowToInclude, false);
    const auto query = currentQuery (clearText);
    restoreWindow (previousWindow, previousRow);

    // An index that becomes ready meanwhile answers at once, in place of SQL;
    // one that sorts or filters by analysis values once it holds them.
    const bool whole = SearchIndexData::needsAnalysis (query);
    auto readyFor = [whole] (const SearchIndex& index) { return whole ? index.isComplete() : index.isReady(); };
    // wasReady is fixed when the question is asked, so this turns true only if the index became
    // ready in between; with no index, or one that was ready already, it stays false.
    auto indexReadyMeanwhile = [index = searchIndex, readyFor, wasReady = searchIndex != nullptr && readyFor (*searchIndex)]
    {
        return ! wasReady && index != nullptr && readyFor (*index);
    };

    sqlThread.ask (query, runner.countKnownFor (query), libraryState.getTotalFileCount(), tagsMayNarrow (query) && ! query.isEmpty(),
                   searchIndex, indexReadyMeanwhile,
                   [this, query, rowToInclude, resetRandomHistory, clearText, indexReadyMeanwhile] (const SearchRunner::SqlAnswer& answer)
                   {
                       // Starts over and reads the model's search afresh. If SQL is needed again,
                       // the new question captures wasReady as true while the index stays ready,
                       // so it isn't sent round once more.
                       if (indexReadyMeanwhile())
                           findMatchingSamples (rowToInclude, resetRandomHistory, clearText);
                       else
                           showAnswer (query, rowToInclude, resetRandomHistory, answer);
                   });
}

void LocalSearchService::showAnswer (const SearchQuery& query, int rowToInclude, bool resetRandomHistory,
                                     const SearchRunner::SqlAnswer& answer)
{
    // A failure was logged; the previous result stays.
    if (! answer.ok || ! runner.isOpen())
        return;

    // The window was put back after the question was built, so it is moved again here, before the
    // rows are loaded into it.
    list.centreWindowOn (rowToInclude, resetRandomHistory);
    runner.showSqlAnswer (query, answer);
    showingSelection = query.multiSelectionOnly;
    shownQuery = query;
    log ("LocalSearchService:: RunQuery Got " + juce::String (list.getTotalSize()) + " files");

    if (tagsMayNarrow (query))
    {
        if (query.isEmpty())
            model.clearResultTagIds();
        else if (answer.tags.has_value())
            model.setResultTagIds (*answer.tags);
    }

    // Keys or tags the answer lacks leave the model's recorded ones in place.
    if (answer.keys.has_value())
        model.setResultKeys (*answer.keys);

    keepSelectionWithinResult (query);
    holdWrites();
}

void LocalSearchService::loadWindow (int windowStart, int windowSize)
{
    // The list still shows the result before the search out, which will
    // replace its window.
    if (sqlThread.isBusy())
        return;

    const auto previousWindow = list.getWindowRange();

    if (! list.setWindow (windowStart, windowSize))
        return;

    // The true flag asks for a query that skips the count, since paging doesn't change the size of
    // the result.
    const auto query = model.buildSearchQuery (true);
    syncSelectionTable (query);

    if (! runQuery (query))
    {
        list.setWindow (previousWindow.first, previousWindow.second);
        return;
    }

    list.clearPlaceholders();
}

bool LocalSearchService::runQuery (const SearchQuery& query)
{
    if (! runner.runQuery (query))
        return false;

    // Recorded only after success, so when a statement fails shownQuery still describes the rows
    // that remain in the list.
    showingSelection = query.multiSelectionOnly;
    shownQuery = query;
    log ("LocalSearchService:: RunQuery Got " + juce::String (list.getTotalSize()) + " files");
    return true;
}

int LocalSearchService::countMatches (const SearchQuery& query)
{
    return runner.countMatches (query);
}

void LocalSearchService::runSampleQuery (const SearchQuery& query)
{
    runner.runSampleQuery (query);
}

void LocalSearchService::updateAvailableTags (const SearchQuery& query)
{
    if (auto ids = runner.fetchAvailableTags (query))
        model.setResultTagIds (*ids);
}

void LocalSearchService::updateAvailableKeys (SearchQuery& query)
{
    if (auto keys = runner.fetchAvailableKeys (query))
        model.setResultKeys (*keys);

    query.keyFilterSuspended = false;
}

//==============================================================================
void LocalSearchService::selectMatchingIds (const SearchQuery& query, bool restrict, bool addRange, int firstRow, int lastRow)
{
    FileIdSet ids;

    try
    {
        ids = runner.fetchIds (query, firstRow, lastRow);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception run sample id query : " + juce::String (e.what()));
        return;
    }

    auto& selection = *model.getMultipleSelectionModel();

    // addRange wins over restrict: a range is added, restrict alone drops selected ids outside the
    // result, and with neither flag the whole selection is replaced.
    if (addRange)
        selection.addItems (ids);
    else if (restrict)
        selection.keepOnly (ids);
    else
        selection.replaceSelection (std::move (ids));
}

SearchQuery LocalSearchService::getShownQuery() const
{
    // Nothing is recorded before the first result or after close, and the model's present search
    // then stands in.
    return shownQuery.has_value() ? *shownQuery : model.buildSearchQuery (false);
}

void LocalSearchService::addRowsToSelection (int firstRow, int lastRow)
{
    // Row numbers are positions in the shown result, so they are looked up with its query, whose
    // selection table is brought up to date first.
    const auto query = getShownQuery();
    syncSelectionTable (query);
    selectMatchingIds (query, false, true, firstRow, lastRow);
}

void LocalSearchService::selectAllMatching()
{
    auto& selection = *model.getMultipleSelectionModel();
    selection.clear();

    // The same limit as in keepSelectionWithinResult: up to 1,000 rows the loaded ids serve, and
    // above it the ids come from a query over the whole result.
    if (list.getTotalSize() > selectionWindowLimit)
        selectMatchingIds (getShownQuery(), false, false, -1, -1);
    else
        selection.replaceSelection (list.getLoadedIds());
}

//==============================================================================
std::shared_ptr<AudioLibraryItem> LocalSearchService::getItem (int fileId)
{
    return runner.getItem (fileId);
}

std::shared_ptr<AudioLibraryItem> LocalSearchService::readItem (int fileId)
{
    return runner.readItem (fileId);
}

int LocalSearchService::countTaggedFiles()
{
    return runner.countTaggedFiles();
}

void LocalSearchService::refreshLibrarySampleCount()
{
    libraryState.setTotalFileCount (runner.countTaggedFiles());
}

} // namespace vexa
