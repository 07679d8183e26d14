#include "database/SearchRunner.h"

#include "database/SearchSql.h"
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
    using Column = SearchSql::SampleColumn;

    // The leading decimal digits of a stored content hash; 0 when there are
    // none or they don't fit.
    uint64_t parseHash (const std::string& text)
    {
        uint64_t value = 0;

        for (auto c : text)
        {
            if (c < '0' || c > '9')
                break;

            const auto digit = (uint64_t) (c - '0');

            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
                return 0;

            value = value * 10 + digit;
        }

        return value;
    }

    juce::String textOf (SQLite::Statement& statement, int column)
    {
        return juce::String::fromUTF8 (statement.getColumn (column).getText());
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
// One file of a page with the ids of its tags.
struct SearchRunner::SampleRow
{
    int fileId = 0;
    juce::String folder;
    juce::String fileName;
    int sourceId = 0;
    double length = 0.0;
    bool loop = false;
    std::optional<juce::int64> fileSize;
    juce::int64 dateAdded = 0;
    double tempo = 0.0;
    int key = 0;
    bool useFilters = false;
    double lowPassCutoff = 0.0, lowPassResonance = 0.0;
    int lowPassSlope = 0;
    double highPassCutoff = 0.0, highPassResonance = 0.0;
    int highPassSlope = 0;
    double fadeIn = 0.0, fadeOut = 0.0, gain = 1.0;
    std::string hash;
    std::optional<double> peakLevel;
    juce::String downloadUrl;
    juce::String previewUrl;
    int status = 0;
    std::vector<int> tagIds;
};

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

SearchRunner::~SearchRunner() = default;

void SearchRunner::open (const juce::File& databaseFile)
{
    connection.reset();
    connection = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY);

    // A writer's checkpoint briefly locks readers out; wait for it rather than
    // failing the search.
    connection->setBusyTimeout (busyTimeoutMs);
    connection->exec ("PRAGMA temp_store=MEMORY");

    // Reads go through the shared page cache of the system instead of copies.
    connection->exec ("PRAGMA mmap_size=" + std::to_string (memoryMapBytes));
    connection->exec (SearchSql::createResultTable);
}

void SearchRunner::close()
{
    connection.reset();
}

SearchRunner::SearchScope::SearchScope (SearchRunner& owner) : runner (owner)
{
    runner.result = { true, -1, -1 };
}

SearchRunner::SearchScope::~SearchScope()
{
    runner.result = {};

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

void SearchRunner::log (const juce::String& text) const
{
    mainLog.log (text);
}

//==============================================================================
bool SearchRunner::runQuery (const SearchQuery& query)
{
    Count count;
    std::vector<SampleRow> rows;

    try
    {
        ReadTransaction transaction (getConnection());

        if (! query.skipCount)
            count = countInDatabase (query);

        rows = fetchPage (query);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
        return false;
    }

    list.clearWindow();

    if (! query.skipCount)
        applyCount (count);

    const int total = list.getTotalSize();
    list.resizeWindow (total > 0 ? juce::jmin (query.limit, total) : query.limit);

    const auto start = juce::Time::getMillisecondCounterHiRes();
    applyPage (rows);
    log ("LocalSearchService:: Search Took " + juce::String (juce::Time::getMillisecondCounterHiRes() - start, 1)
         + " for " + juce::String ((int) rows.size()) + " samples");
    return true;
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

SearchRunner::Count SearchRunner::countInDatabase (const SearchQuery& query)
{
    const auto method = SearchPlan::chooseCount (query, result.keeping);

    switch (method)
    {
        case SearchPlan::Count::librarySize:
            return { libraryState.getTotalFileCount(), true };

        case SearchPlan::Count::tagFileCount:
            return { query.tags.front()->getCount(), false };

        case SearchPlan::Count::packFileCounts:
        {
            int total = 0;
            for (auto id : query.sourceIds)
                if (auto source = libraryState.getSource (id))
                    total += source->getFileCount();
            return { total, false };
        }

        case SearchPlan::Count::libraryLessHiddenFiles:
        case SearchPlan::Count::keptResult:
        case SearchPlan::Count::countQuery:
            break;
    }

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
        applyPage (fetchPage (query));
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
    }
}

std::vector<SearchRunner::SampleRow> SearchRunner::fetchPage (const SearchQuery& query)
{
    const auto page = SearchPlan::choosePage (query, result, libraryState.getTotalFileCount());
    const auto built = SearchPlan::statementFor (page, query);
    log ("LocalSearchService:: Query String " + built.getText());

    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);

    std::vector<SampleRow> rows;

    // One row per tag of each file; the rows of one file come together.
    while (statement.executeStep())
    {
        const int fileId = statement.getColumn (Column::fileId).getInt();

        if (rows.empty() || rows.back().fileId != fileId)
        {
            SampleRow row;
            row.fileId = fileId;
            row.folder = textOf (statement, Column::filePath);
            row.fileName = textOf (statement, Column::fileName);
            row.sourceId = statement.getColumn (Column::sourceId).getInt();
            row.length = statement.getColumn (Column::length).getDouble();
            row.loop = statement.getColumn (Column::loop).getInt() != 0;
            if (! statement.getColumn (Column::fileSize).isNull())
                row.fileSize = statement.getColumn (Column::fileSize).getInt64();
            row.dateAdded = statement.getColumn (Column::dateAdded).getInt64();
            row.tempo = statement.getColumn (Column::tempo).getDouble();
            row.key = statement.getColumn (Column::key).getInt();
            row.useFilters = statement.getColumn (Column::useFilters).getInt() != 0;
            row.lowPassCutoff = statement.getColumn (Column::lowPassCutoff).getDouble();
            row.lowPassResonance = statement.getColumn (Column::lowPassResonance).getDouble();
            row.lowPassSlope = statement.getColumn (Column::lowPassSlope).getInt();
            row.highPassCutoff = statement.getColumn (Column::highPassCutoff).getDouble();
            row.highPassResonance = statement.getColumn (Column::highPassResonance).getDouble();
            row.highPassSlope = statement.getColumn (Column::highPassSlope).getInt();
            row.fadeIn = statement.getColumn (Column::fadeIn).getDouble();
            row.fadeOut = statement.getColumn (Column::fadeOut).getDouble();
            row.gain = statement.getColumn (Column::gain).getDouble();
            row.hash = statement.getColumn (Column::hash).getString();
            if (! statement.getColumn (Column::peakLevel).isNull())
                row.peakLevel = statement.getColumn (Column::peakLevel).getDouble();
            row.downloadUrl = textOf (statement, Column::downloadUrl);
            row.previewUrl = textOf (statement, Column::previewUrl);
            row.status = statement.getColumn (Column::status).getInt();
            rows.push_back (std::move (row));
        }

        if (! statement.getColumn (Column::tagId).isNull())
            rows.back().tagIds.push_back (statement.getColumn (Column::tagId).getInt());
    }

    return rows;
}

void SearchRunner::applyPage (const std::vector<SampleRow>& rows)
{
    for (size_t index = 0; index < rows.size(); ++index)
    {
        const auto& row = rows[index];
        std::shared_ptr<AudioLibraryItem> item;

        try
        {
            item = list.makeItemForRow ((int) index, row.fileId, row.folder, row.fileName, row.sourceId,
                                        row.fileSize.value_or (0), row.dateAdded, row.downloadUrl, row.previewUrl);
        }
        catch (const std::exception& e)
        {
            // A file whose library is gone stays a pending row; the rest of the page still loads.
            log ("LocalSearchService:: Exception search for files with tag : " + juce::String (e.what()));
            continue;
        }

        if (item == nullptr)
            continue;

        const auto hash = parseHash (row.hash);

        if (! row.peakLevel.has_value())
            item->setAnalysis ((int) row.length, row.loop, row.tempo, row.key, hash);
        else
            item->setSampleMeta ((int) row.length, row.loop, row.tempo, row.key, row.useFilters,
                                 row.lowPassCutoff, row.lowPassResonance, row.lowPassSlope,
                                 row.highPassCutoff, row.highPassResonance, row.highPassSlope,
                                 row.fadeIn, row.fadeOut, row.gain, hash, *row.peakLevel);

        item->setFavourite (favouritesModel.contains (row.fileId));

        const auto storedSize = row.fileSize.value_or (0);
        item->setFileSize (storedSize > 0 ? storedSize : item->getFile().getSize());
        item->setDownloadStatus (static_cast<DownloadStatus::Statuses> (row.status));

        for (auto tagId : row.tagIds)
            if (auto tag = tagsModel.getTagById (tagId))
                item->addTag (tag, false);
    }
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
        const auto keys = SearchPlan::chooseKeys (query, result, libraryState.getTotalFileCount());
        return fetchIntegers (SearchPlan::statementFor (keys, query));
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception update available keys : " + juce::String (e.what()));
        return std::nullopt;
    }
}

std::set<int> SearchRunner::fetchIds (const SearchQuery& query, int firstRow, int lastRow)
{
    return fetchIntegers (SearchSql::buildIdQuery (query, firstRow, lastRow));
}

//==============================================================================
std::shared_ptr<AudioLibraryItem> SearchRunner::getItem (int fileId)
{
    using ItemColumn = SearchSql::ItemColumn;

    if (auto cached = list.getCachedItem (fileId))
        return cached;

    try
    {
        const auto built = SearchSql::buildItemQuery (fileId);
        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);

        std::shared_ptr<AudioLibraryItem> item;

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
                const auto& tags = item->getTags();

                if (tag != nullptr && std::find (tags.begin(), tags.end(), tag) == tags.end())
                    item->addTag (tag, false);
            }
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
    SQLite::Statement statement (getConnection(), SearchSql::countTaggedFilesQuery);
    return statement.executeStep() ? statement.getColumn (0).getInt() : 0;
}

} // namespace vexa
