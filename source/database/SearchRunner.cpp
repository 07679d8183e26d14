// Longer than most files: the SQL statements, the index answers and the window rows
// they fill share one connection, one list and one result kept between them.
#include "database/SearchRunner.h"

#include "database/ScanPageCache.h"
#include "database/SearchPageRows.h"
#include "database/StorageHelpers.h"
#include "database/SearchSql.h"
#include "database/StoppableRead.h"
#include "state/TagsModel.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/TagNode.h"

#include <SQLiteCpp/Statement.h>


#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vexa
{

namespace
{
    juce::String textOf (SQLite::Statement& statement, int column)
    {
        return storage::textOf (statement.getColumn (column));
    }

    // A read transaction, so the count and the page see the same snapshot;
    // ended before the call returns, whatever happens.
    class ReadTransaction
    {
    public:
        explicit ReadTransaction (SQLite::Database& db) : database (db) { database.exec ("BEGIN"); }
        ~ReadTransaction()
        {
            try { database.exec ("COMMIT"); }
            catch (const std::exception&) {}
        }

    private:
        SQLite::Database& database;
        JUCE_DECLARE_NON_COPYABLE (ReadTransaction)
    };
}

//==============================================================================
SearchRunner::SearchRunner (SampleListModel& listToFill, TagsModel& tags, FavouritesModel& favourites,
                            LibraryState& library, MainLog& log)
    : list (listToFill),
      tagsModel (tags),
      favouritesModel (favourites),
      libraryState (library),
      mainLog (log)
{
}

SearchRunner::~SearchRunner()
{
    list.forgetRowMaker (this);
}

void SearchRunner::open (const juce::File& databaseFile)
{
    close();
    connection = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY);

    // A writer's checkpoint briefly locks readers out; wait for it rather than
    // failing the search.
    connection->setBusyTimeout (busyTimeoutMs);
    // The SQL path's result table and sorts of a large library spill to a
    // temporary file past the page cache instead of growing the heap.
    connection->exec ("PRAGMA temp_store=FILE");

    connection->exec ("PRAGMA mmap_size=" + std::to_string (memoryMapBytes));
    connection->exec (SearchSql::createResultTable);
    refreshReads = std::make_unique<IndexRefreshReads> (*connection);

    if (interrupted == nullptr)
        return;

    keepScanPageCacheSmall (*connection);
    stoppable = std::make_unique<StoppableRead> (*connection, interrupted);
}

void SearchRunner::close()
{
    stoppable.reset();
    refreshReads.reset();
    connection.reset();

    // A new connection counts its data versions afresh: a count kept from
    // the old one (perhaps of another file) must not pass for current.
    libraryCount = {};
    libraryCountVersion = -1;
    recentResults.forget();
}

SearchRunner::SearchScope::SearchScope (SearchRunner& owner) : runner (owner)
{
    runner.result = { true, -1, -1 };
}

SearchRunner::SearchScope::~SearchScope()
{
    runner.result = {};
    runner.indexed.reset();

    try
    {
        if (runner.connection != nullptr)
            runner.connection->exec (SearchSql::emptyResultTable);
    }
    catch (const std::exception&) {}
}

SQLite::Database& SearchRunner::getConnection()
{
    if (connection == nullptr)
        throw std::runtime_error ("the search connection is not open");

    return *connection;
}

IndexRefreshReads& SearchRunner::getRefreshReads()
{
    if (refreshReads == nullptr)
        throw std::runtime_error ("the search connection is not open");

    return *refreshReads;
}

void SearchRunner::log (const juce::String& text) const
{
    mainLog.log (text);
}

//==============================================================================
bool SearchRunner::runQuery (const SearchQuery& query)
{
    Count count;
    SearchPageRowList rows;
    servedNow = false;

    try
    {
        ReadTransaction transaction (getConnection());

        answeredByIndex = runIndexed (query, count, rows);

        // Only a window of the ordered result says afresh what it served.
        if (! servedNow)
            served.reset();

        if (! answeredByIndex)
        {
            if (! query.skipCount)
                count = countInDatabase (query);

            rows = fetchPage (query, libraryState.getTotalFileCount());
        }
    }
    catch (const std::exception& e)
    {
        served.reset();
        log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
        return false;
    }

    showCountAndWindow (query, count);

    const auto start = juce::Time::getMillisecondCounterHiRes();

    if (! applyPage (std::move (rows), true))
    {
        // A row the list was to keep has gone from it meanwhile: the whole
        // window is read again.
        served.reset();
        return runQuery (query);
    }

    log ("LocalSearchService:: Search Took " + juce::String (juce::Time::getMillisecondCounterHiRes() - start, 1)
         + " for " + juce::String ((int) rows.size()) + " samples");
    return true;
}

void SearchRunner::showCountAndWindow (const SearchQuery& query, const Count& count)
{
    list.clearWindow();

    if (! query.skipCount)
        applyCount (count);

    const int total = list.getTotalSize();
    list.resizeWindow (total > 0 ? juce::jmin (query.limit, total) : query.limit);
}

//==============================================================================
bool SearchRunner::indexAnswers (const SearchQuery& query)
{
    if (index == nullptr || ! index->isReady() || ! SearchIndexData::canAnswer (query))
        return false;

    try
    {
        ReadTransaction transaction (getConnection());
        const auto* data = index->catchUp (getRefreshReads(), SearchIndexData::needsAnalysis (query));
        return data != nullptr && data->canAnswerNow (query);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

void SearchRunner::catchUpIndex()
{
    if (index == nullptr || connection == nullptr || ! index->isReady())
        return;

    try
    {
        ReadTransaction transaction (getConnection());
        index->catchUp (getRefreshReads(), false);
    }
    catch (const std::exception&)
    {
        // The next search catches up, or answers by SQL.
    }
}

std::optional<SearchRunner::Count> SearchRunner::countKnownFor (const SearchQuery& query)
{
    return countByShortcut (SearchPlan::chooseCount (query, true), query);
}

SearchRunner::SqlAnswer SearchRunner::answerBySql (const SearchQuery& query, const std::optional<Count>& known,
                                                   int librarySize, bool withTags)
{
    SqlAnswer answer;
    const SearchScope scope (*this);
    answeredByIndex = false;

    try
    {
        ReadTransaction transaction (getConnection());

        if (! query.skipCount)
        {
            const auto method = SearchPlan::chooseCount (query, result.keeping);
            answer.count = known.has_value() ? *known : countByStatements (method, query);
        }

        answer.rows = fetchPage (query, librarySize);

        if (withTags)
            answer.tags = fetchAvailableTags (query);

        answer.keys = keysFor (query, librarySize);
        answer.ok = true;
    }
    catch (const std::exception& e)
    {
        // A newer question stopped this one: nothing failed.
        if (interrupted == nullptr || ! interrupted())
            log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
    }

    return answer;
}

void SearchRunner::showSqlAnswer (const SearchQuery& query, const SqlAnswer& answer)
{
    served.reset();
    answeredByIndex = false;
    showCountAndWindow (query, answer.count.value_or (Count()));
    // Rows of SQL are never kept from an earlier window, so none can be
    // missing: their items are made when shown, as for any other search.
    applyPage (answer.rows, true);
}

int SearchRunner::countMatches (const SearchQuery& query)
{
    applyCount (countInDatabase (query));
    return list.getTotalSize();
}

void SearchRunner::applyCount (const Count& count)
{
    if (count.isLibrarySize)
        list.setTotalSizeToLibrarySize();
    else
        list.setTotalSize (count.size);
}

// The counts known without reading the result: the library's, one tag's, the packs'.
std::optional<SearchRunner::Count> SearchRunner::countByShortcut (SearchPlan::Count method, const SearchQuery& query)
{
    switch (method)
    {
        case SearchPlan::Count::librarySize:
            return Count { libraryState.getTotalFileCount(), true };

        case SearchPlan::Count::tagFileCount:
            return Count { query.tags.front()->getCount(), false };

        case SearchPlan::Count::packFileCounts:
        {
            int total = 0;
            for (auto id : query.sourceIds)
                if (auto source = libraryState.getSource (id))
                    total += source->getFileCount();
            return Count { total, false };
        }

        case SearchPlan::Count::libraryLessHiddenFiles:
        case SearchPlan::Count::keptResult:
        case SearchPlan::Count::countQuery:
            break;
    }

    return std::nullopt;
}

SearchRunner::Count SearchRunner::countInDatabase (const SearchQuery& query)
{
    const auto method = SearchPlan::chooseCount (query, result.keeping);

    if (const auto shortcut = countByShortcut (method, query))
        return *shortcut;

    return countByStatements (method, query);
}

SearchRunner::Count SearchRunner::countByStatements (SearchPlan::Count method, const SearchQuery& query)
{
    log ("LocalSearchService:: counting matching files from database.");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const int count = countWithStatements (method, query);

    if (result.keeping)
        result.countedSize = count;

    log ("LocalSearchService:: Count Took " + juce::String (juce::Time::getMillisecondCounterHiRes() - start, 1)
         + ". Result " + juce::String (count));
    return { count, false };
}

int SearchRunner::countWithStatements (SearchPlan::Count method, const SearchQuery& query)
{
    if (method == SearchPlan::Count::libraryLessHiddenFiles)
    {
        const auto library = countLibraryOfSnapshot();
        return library.taggedFiles - (query.notLoggedIn ? library.hiddenStoreSamples : 0);
    }

    if (method == SearchPlan::Count::keptResult)
    {
        const auto built = SearchSql::buildResultFill (query);
        log ("LocalSearchService:: Query String " + built.getText());

        getConnection().exec (SearchSql::emptyResultTable);
        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);
        const int count = statement.exec();
        result.keptSize = count;
        return count;
    }

    const auto built = SearchSql::buildQuery (query, true, false);
    log ("LocalSearchService:: Query String " + built.getText());

    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);
    return statement.executeStep() ? statement.getColumn (0).getInt() : 0;
}

void SearchRunner::runSampleQuery (const SearchQuery& query)
{
    try
    {
        served.reset();
        applyPage (fetchPage (query, libraryState.getTotalFileCount()), false);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
    }
}

//==============================================================================
// The index answers inside the search's read transaction: it first catches up
// with the changes committed so far, then gives the count, the page's file
// ids in order, and later the tags and keys; the page's rows are read by id.
bool SearchRunner::runIndexed (const SearchQuery& query, Count& count, SearchPageRowList& rows)
{
    indexed.reset();
    answerNarrowed = false;

    if (! query.skipCount)
        ordered = {};
    else if (pageFromOrderedResult (query, rows))
        return true;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    auto evaluated = evaluateIndexed (query);

    if (! evaluated.has_value())
        return false;
    answerNarrowed = recentResults.lastUsedAKeptResult();

    auto& search = *evaluated;
    auto* data = search.data;

    if (! query.skipCount)
    {
        const auto method = SearchPlan::chooseCount (query, false);
        const auto shortcut = countByShortcut (method, query);
        count = shortcut.has_value() ? *shortcut : Count { (int) search.result.size(), false };
    }

    rows = SearchPageRows::heldByIdFromIndex (*data, data->page (search.result, query), std::move (spareRows));

    holdWindowOf (*data, query);

    log ("LocalSearchService:: Search index answered in " + juce::String (juce::Time::getMillisecondCounterHiRes() - start, 1)
         + " ms: " + juce::String ((int) search.result.size()) + " files");

    // Kept for the tags and keys of the same search only.
    if (result.keeping)
        indexed = std::move (search);
    return true;
}

// A window load of the current search: a slice of its whole result in display
// order, kept from the first window load until the next search or until the
// index changes. Results that read favourites or the selection (which change
// without the index) are evaluated each time.
bool SearchRunner::pageFromOrderedResult (const SearchQuery& query, SearchPageRowList& rows)
{
    if (index == nullptr || ! SearchIndexData::canAnswer (query) || query.favouritesOnly || query.multiSelectionOnly)
        return false;

    auto* data = index->catchUp (getRefreshReads(), SearchIndexData::needsAnalysis (query));

    if (data == nullptr || ! data->canAnswerNow (query))
        return false;

    if (! ordered.has_value() || ordered->version != index->getVersion() || ordered->data != data)
    {
        auto search = evaluateIndexed (query);

        if (! search.has_value())
            return false;

        auto everyRow = query;
        everyRow.offset = 0;
        everyRow.limit = -1;
        ordered = OrderedResult { data, search->version, data->page (search->result, everyRow), ++orderedSerial };
    }

    const auto total = ordered->fileIds.size();
    const auto first = std::min (total, (size_t) std::max (0, query.offset));
    const auto last = query.limit < 0 ? total : std::min (total, first + (size_t) query.limit);

    // The rows this window shares with the last one of the same result are
    // not read again: nothing the index holds of them has changed since.
    auto keptFirst = first, keptLast = first, servedFirst = first;
    if (served.has_value() && served->serial == ordered->serial)
    {
        keptFirst = std::clamp (served->first, first, last);
        keptLast = std::clamp (served->last, keptFirst, last);
        servedFirst = served->first;
    }

    const auto slice = [this] (size_t from, size_t to)
    {
        return std::vector<int> (ordered->fileIds.begin() + (std::ptrdiff_t) from,
                                 ordered->fileIds.begin() + (std::ptrdiff_t) to);
    };

    rows = SearchPageRows::heldByIdFromIndex (*data, slice (first, keptFirst), std::move (spareRows));
    rows.reserve (last - first);

    for (auto i = keptFirst; i < keptLast; ++i)
    {
        rows.emplace_back();
        rows.back().fileId = ordered->fileIds[i];
        rows.back().reusedFrom = (int) (i - servedFirst);
    }

    auto after = SearchPageRows::heldByIdFromIndex (*data, slice (keptLast, last));
    rows.insert (rows.end(), std::make_move_iterator (after.begin()), std::make_move_iterator (after.end()));
    served = ServedRows { ordered->serial, first, last };
    servedNow = true;
    holdWindowOf (*data, query);
    return true;
}

// Inside a read transaction: the index caught up, then the favourites and the
// selection's table the query needs read, then the query evaluated.
std::optional<SearchRunner::IndexedSearch> SearchRunner::evaluateIndexed (const SearchQuery& query)
{
    if (index == nullptr || ! SearchIndexData::canAnswer (query))
        return std::nullopt;

    auto* data = index->catchUp (getRefreshReads(), SearchIndexData::needsAnalysis (query));

    if (data == nullptr || ! data->canAnswerNow (query))
        return std::nullopt;

    IndexedSearch search;
    search.data = data;
    search.version = index->getVersion();

    if (query.favouritesOnly)
    {
        SQLite::Statement favourites (getConnection(), "SELECT file_id FROM favourites");
        while (favourites.executeStep())
            search.favourites.push_back (favourites.getColumn (0).getInt());
    }

    if (query.multiSelectionOnly && query.selectedIds.empty() && query.tempTableName.isNotEmpty())
    {
        if (! SearchSql::isSelectionTableName (query.tempTableName))
            throw std::invalid_argument ("not a selection table name: " + query.tempTableName.toStdString());

        SQLite::Statement selection (getConnection(), ("SELECT id FROM `" + query.tempTableName + "`").toStdString());
        while (selection.executeStep())
            search.selection.push_back (selection.getColumn (0).getInt());
    }

    search.result = recentResults.evaluate (*index, *data, SearchIndexData::criteriaOf (query), search.favourites, search.selection);
    return search;
}

std::optional<SearchIndexData::Result> SearchRunner::indexedResultFor (const SearchQuery& query)
{
    if (! indexed.has_value() || index == nullptr || indexed->version != index->getVersion())
        return std::nullopt;

    return recentResults.evaluate (*index, *indexed->data, SearchIndexData::criteriaOf (query), indexed->favourites,
                                   indexed->selection);
}

SearchPageRowList SearchRunner::fetchPage (const SearchQuery& query, int librarySize)
{
    const auto page = SearchPlan::choosePage (query, result, librarySize);
    const auto built = SearchPlan::statementFor (page, query);
    log ("LocalSearchService:: Query String " + built.getText());

    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);
    return SearchPageRows::fromStatement (statement);
}

bool SearchRunner::applyPage (SearchPageRowList rows, bool holdRows)
{
    if (! holdRows)
    {
        // The list may still hold rows of the last load by id: those stay.
        for (size_t index = 0; index < rows.size(); ++index)
        {
            jassert (rows[index].reusedFrom < 0);
            applyRow ((int) index, rows[index]);
        }

        return true;
    }

    // Another runner may share the list (one answering on its own thread):
    // the rows held are made by the runner that read them.
    list.setRowMaker (this);

    auto previous = std::move (windowRows);
    auto previousMade = std::move (windowRowMade);
    windowRows = std::move (rows);
    windowRowMade.assign (windowRows.size(), false);

    // A row shared with the last load keeps its made item; one never made
    // keeps the row as read then, unless the list has let items go since.
    const auto forgotten = list.getItemsForgotten();
    const bool readRowsStillHold = forgotten == windowRowsForgotten;
    windowRowsForgotten = forgotten;

    for (size_t index = 0; index < windowRows.size(); ++index)
    {
        auto& row = windowRows[index];

        try
        {
            if (const auto from = (size_t) row.reusedFrom; row.reusedFrom >= 0)
            {
                if (from >= previous.size() || previous[from].fileId != row.fileId)
                    return false;

                if (previousMade[from])
                {
                    if (list.placeCachedItem ((int) index, row.fileId) == nullptr)
                        return false;

                    windowRowMade[index] = true;
                    continue;
                }

                if (! readRowsStillHold)
                    return false;

                row = std::move (previous[from]);
            }

            list.holdLoadedRow ((int) index, row.fileId, row.sourceId, (int) index);
        }
        catch (const std::exception& e)
        {
            // A file whose library is gone stays an empty row; the rest of the page still loads.
            log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
        }
    }

    keepRoomOf (std::move (previous));
    return true;
}

void SearchRunner::keepRoomOf (SearchPageRowList rows)
{
    // A window the size of the table's, not the room of a whole result.
    constexpr size_t mostKept = 1 << 20;
    rows.clear();
    if (rows.capacity() * sizeof (SearchPageRow) <= mostKept && rows.capacity() > spareRows.capacity())
        spareRows = std::move (rows);
}

void SearchRunner::holdWindowOf (const SearchIndexData& data, const SearchQuery& query)
{
    windowData = &data;
    // Ordered by file id alone, SQL reads each file's tag rows backwards when descending.
    windowReversesTags = ! query.ascending && ! SearchSql::ordersByColumn (query);
}

void SearchRunner::makeWindowRow (int indexInPage, int loadedRow)
{
    if (loadedRow < 0 || (size_t) loadedRow >= windowRows.size())
        return;

    if (windowRows[(size_t) loadedRow].unread)
        readHeldRows ((size_t) loadedRow);

    // A file gone meanwhile stays an empty row, as one whose library is gone.
    if (windowRows[(size_t) loadedRow].unread)
        return;

    windowRowMade[(size_t) loadedRow] = true;
    applyRow (indexInPage, windowRows[(size_t) loadedRow]);
}

// The table asks for its rows one by one, top to bottom: those around the
// first are read with it, so a screenful costs one read.
void SearchRunner::readHeldRows (size_t loadedRow)
{
    constexpr size_t before = 8, together = 64;
    const auto first = loadedRow > before ? loadedRow - before : 0;
    const auto last = std::min (windowRows.size(), first + together);

    std::vector<std::pair<int, size_t>> places;
    std::vector<int> ids;
    for (auto i = first; i < last; ++i)
    {
        if (windowRows[i].unread)
        {
            places.emplace_back (windowRows[i].fileId, i);
            ids.push_back (windowRows[i].fileId);
        }
    }

    SearchPageRowList read;

    try
    {
        // The index as the window was placed by, or caught up since: a file's
        // row is what it now holds. Loaded again, or gone, SQL reads the rows.
        if (windowData != nullptr && index != nullptr && index->held() == windowData && windowData->isAnswerable())
            read = SearchPageRows::fromIndex (getConnection(), *windowData, ids);
        else
            read = rowsBySql (ids);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
        return;
    }

    std::sort (places.begin(), places.end());

    for (auto& row : read)
    {
        const auto found = std::lower_bound (places.begin(), places.end(), std::make_pair (row.fileId, (size_t) 0));
        if (found == places.end() || found->first != row.fileId)
            continue;

        if (windowReversesTags)
            std::reverse (row.tagIds.begin(), row.tagIds.end());

        row.reusedFrom = windowRows[found->second].reusedFrom;
        windowRows[found->second] = std::move (row);
    }
}

SearchPageRowList SearchRunner::rowsBySql (const std::vector<int>& fileIds)
{
    SearchQuery rowsOf;
    rowsOf.multiSelectionOnly = true;
    rowsOf.selectedIds = std::set<int> (fileIds.begin(), fileIds.end());
    rowsOf.limit = -1;

    const auto built = SearchSql::buildQuery (rowsOf, false, false);
    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);
    return SearchPageRows::fromStatement (statement);
}

void SearchRunner::applyRow (int index, const SampleRow& row)
{
    std::shared_ptr<AudioLibraryItem> item;

    try
    {
        item = list.makeItemForRow (index, row.fileId, row.folder, row.fileName, row.sourceId,
                                    row.fileSize.value_or (0), row.dateAdded, row.downloadUrl, row.previewUrl);
    }
    catch (const std::exception& e)
    {
        // A file whose library is gone stays a pending row; the rest of the page still loads.
        log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
        return;
    }

    if (item == nullptr)
        return;

    const auto hash = row.hash;

    if (! row.peakLevel.has_value())
        item->setAnalysis ((int) row.length, row.loop, row.tempo, row.key, hash);
    else
        item->setSampleMeta ((int) row.length, row.loop, row.tempo, row.key, row.useFilters,
                             row.lowPassCutoff, row.lowPassResonance, row.lowPassSlope,
                             row.highPassCutoff, row.highPassResonance, row.highPassSlope,
                             row.fadeIn, row.fadeOut, row.gain, hash, *row.peakLevel);

    // The item reads its favourite flag from the favourites model itself:
    // setting it to what the model holds would only tell every favourites
    // listener that each file of the page changed.
    const auto storedSize = row.fileSize.value_or (0);
    item->setFileSize (storedSize > 0 ? storedSize : item->getFile().getSize());
    item->setDownloadStatus (static_cast<DownloadStatus::Statuses> (row.status));

    // A kept item (the selection's, or a row shared with the last window)
    // takes the tags read now: added to, it kept tags taken off since and
    // their old order.
    std::vector<TagNode::Ptr> tags;
    tags.reserve (row.tagIds.size());

    for (auto tagId : row.tagIds)
        if (auto tag = tagsModel.getTagById (tagId); tag != nullptr && std::find (tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back (std::move (tag));

    if (item->setTags (std::move (tags)))
        list.itemReadAgain (item);
}

//==============================================================================
std::set<int> SearchRunner::fetchIntegers (const BuiltStatement& built)
{
    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);

    std::set<int> values;
    while (statement.executeStep())
        values.insert (statement.getColumn (0).getInt());

    return values;
}

std::optional<std::set<int>> SearchRunner::fetchAvailableTags (const SearchQuery& query)
{
    try
    {
        if (indexed.has_value())
        {
            auto widened = query;
            if (! query.matchAllTags)
                widened.tags.clear();

            const bool same = query.matchAllTags || query.tags.empty();
            if (same && indexed->version == index->getVersion())
                return indexed->data->tagsOf (indexed->result);
            if (const auto wider = indexedResultFor (widened))
                return indexed->data->tagsOf (*wider);
        }

        return fetchIntegers (SearchPlan::statementFor (SearchPlan::chooseTags (query, result), query));
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception update available tags : " + juce::String (e.what()));
        return std::nullopt;
    }
}

std::optional<std::set<int>> SearchRunner::fetchAvailableKeys (const SearchQuery& query)
{
    try
    {
        // An index still without the keys leaves the list of keys as it is:
        // SQL would read the whole library here, on the message thread.
        if (indexed.has_value() && ! indexed->data->holdsAnalysis() && indexed->version == index->getVersion())
            return std::nullopt;

        if (indexed.has_value())
        {
            auto withoutKeys = query;
            withoutKeys.keyFilterSuspended = true;

            if (! SearchSql::filtersByKey (query) && indexed->version == index->getVersion())
                return indexed->data->keysOf (indexed->result);
            if (const auto wider = indexedResultFor (withoutKeys))
                return indexed->data->keysOf (*wider);
        }

        return keysFor (query, libraryState.getTotalFileCount());
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception update available keys : " + juce::String (e.what()));
        return std::nullopt;
    }
}

std::optional<std::set<int>> SearchRunner::keysFor (const SearchQuery& query, int librarySize)
{
    try
    {
        return fetchIntegers (SearchPlan::statementFor (SearchPlan::chooseKeys (query, result, librarySize), query));
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception update available keys : " + juce::String (e.what()));
        return std::nullopt;
    }
}

FileIdSet SearchRunner::fetchIds (const SearchQuery& query, int firstRow, int lastRow)
{
    if (auto ids = indexedIds (query, firstRow, lastRow))
        return std::move (*ids);

    const auto built = SearchSql::buildIdQuery (query, firstRow, lastRow);
    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);

    std::vector<int> ids;
    while (statement.executeStep())
        ids.push_back (statement.getColumn (0).getInt());

    return FileIdSet (std::move (ids));
}

// The index pages the result as the page query orders it, so a range holds
// the rows the table shows; the whole result is one page of every row.
std::optional<FileIdSet> SearchRunner::indexedIds (const SearchQuery& query, int firstRow, int lastRow)
{
    const bool hasRange = firstRow != -1 && lastRow != -1;
    auto rows = query;
    rows.offset = hasRange ? firstRow : 0;
    rows.limit = hasRange ? juce::jmax (0, lastRow - firstRow + 1) : -1;

    ReadTransaction transaction (getConnection());
    const auto search = evaluateIndexed (rows);

    if (! search.has_value())
        return std::nullopt;

    return FileIdSet (search->data->page (search->result, rows));
}

//==============================================================================
std::shared_ptr<AudioLibraryItem> SearchRunner::getItem (int fileId)
{
    if (auto cached = list.getCachedItem (fileId))
        return cached;

    return readItem (fileId);
}

std::shared_ptr<AudioLibraryItem> SearchRunner::readItem (int fileId)
{
    using ItemColumn = SearchSql::ItemColumn;

    try
    {
        const auto built = SearchSql::buildItemQuery (fileId);
        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);

        std::shared_ptr<AudioLibraryItem> item;
        std::vector<TagNode::Ptr> tags;

        while (statement.executeStep())
        {
            if (item == nullptr)
            {
                const int sourceId = statement.getColumn (ItemColumn::itemSourceId).getInt();
                const auto name = textOf (statement, ItemColumn::itemFileName);
                const auto file = libraryState.getSourceRoot (sourceId)
                                      .getChildFile (textOf (statement, ItemColumn::itemFilePath))
                                      .getChildFile (name);
                const auto fileSize = statement.getColumn (ItemColumn::itemFileSize).getInt64();
                const auto dateAdded = statement.getColumn (ItemColumn::itemDateAdded).getInt64();

                item = list.getOrCreateCachedItem (fileId, name, file, sourceId, fileSize, dateAdded,
                                                   textOf (statement, ItemColumn::itemDownloadUrl),
                                                   textOf (statement, ItemColumn::itemPreviewUrl));
                item->setLength ((int) statement.getColumn (ItemColumn::itemLength).getDouble());
                item->setFavourite (favouritesModel.contains (fileId));
                item->setTempo (statement.getColumn (ItemColumn::itemTempo).getDouble());
                item->setKey (statement.getColumn (ItemColumn::itemKey).getInt());
                item->setFileSize (fileSize);
                item->setDateAdded (dateAdded);
                item->setDownloadStatus (static_cast<DownloadStatus::Statuses> (statement.getColumn (ItemColumn::itemStatus).getInt()));
                item->setLoop (statement.getColumn (ItemColumn::itemLoop).getInt() != 0);
            }

            if (! statement.getColumn (ItemColumn::itemTagId).isNull())
            {
                auto tag = tagsModel.getTagById (statement.getColumn (ItemColumn::itemTagId).getInt());

                if (tag != nullptr && std::find (tags.begin(), tags.end(), tag) == tags.end())
                    tags.push_back (std::move (tag));
            }
        }

        // An item filled again (the selection's, say) takes the stored tags,
        // and the selected sample what the read found.
        if (item != nullptr)
        {
            item->setTags (std::move (tags));
            list.itemReadAgain (item);
        }

        return item;
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception get item by id : " + juce::String (e.what()));
        return {};
    }
}

SearchRunner::LibraryCount SearchRunner::countLibraryOfSnapshot()
{
    // The snapshot is taken by the first read; only then does the data
    // version say whether another connection changed the database since.
    {
        SQLite::Statement snapshot (getConnection(), "SELECT 1 FROM sqlite_master LIMIT 1");
        snapshot.executeStep();
    }

    SQLite::Statement versionQuery (getConnection(), "PRAGMA data_version");
    const auto version = versionQuery.executeStep() ? versionQuery.getColumn (0).getInt64() : -1;

    if (version < 0 || version != libraryCountVersion)
    {
        libraryCount.taggedFiles = countTaggedFiles();

        const auto built = SearchSql::buildHiddenStoreSampleCount();
        SQLite::Statement hidden (getConnection(), built.getText().toStdString());
        libraryCount.hiddenStoreSamples = hidden.executeStep() ? hidden.getColumn (0).getInt() : 0;

        libraryCountVersion = version;
    }

    return libraryCount;
}

int SearchRunner::countTaggedFiles()
{
    const ScanPageCache scan (getConnection());
    SQLite::Statement statement (getConnection(), SearchSql::countTaggedFilesQuery);
    return statement.executeStep() ? statement.getColumn (0).getInt() : 0;
}

int SearchRunner::countTaggedFilesIn (const std::string& databasePath, const StopToken& stop)
{
    SQLite::Database reader (databasePath, SQLite::OPEN_READONLY, busyTimeoutMs);
    keepScanPageCacheSmall (reader);
    const StoppableRead stoppable (reader, [&stop] { return stop.isStopped(); });
    SQLite::Statement statement (reader, SearchSql::countTaggedFilesQuery);
    return statement.executeStep() ? statement.getColumn (0).getInt() : 0;
}

} // namespace vexa
