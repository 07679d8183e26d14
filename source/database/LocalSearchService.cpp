#include "database/LocalSearchService.h"

#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "platform/MainLog.h"

#include <SQLiteCpp/Statement.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace vexa
{

namespace
{
    constexpr int notDownloadedStatus = DownloadStatus::remote;
    constexpr const char* packIndexName = "file_tags-source_id-file_name";
    constexpr const char* sampleColumns =
        "ft.id, ft.file_id, ft.tag_id, ft.file_path, ft.file_name, ft.source_id, ft.length, ft.loop, ft.tag_hash, "
        "ft.folder_id, ft.filesize, ft.date_added, sample_meta.tempo, sample_meta.key, sample_meta.use_filters, "
        "sample_meta.lowpass_cutoff, sample_meta.lowpass_resonance, sample_meta.lowpass_slope, "
        "sample_meta.highpass_cutoff, sample_meta.highpass_resonance, sample_meta.highpass_slope, "
        "sample_meta.fade_in, sample_meta.fade_out, sample_meta.gain, files.hash, files.selected_time, "
        "sample_meta.peak_level, files.download_url, files.preview_url, files.status ";

    std::set<int> tagIdsOf (const SearchQuery::TagList& tags)
    {
        std::set<int> ids;
        for (const auto& tag : tags)
            if (tag != nullptr)
                ids.insert (tag->getId());
        return ids;
    }

    std::set<int> keysOf (const SearchQuery::TagList& keyTags)
    {
        std::set<int> keys;
        for (const auto& tag : keyTags)
            if (tag != nullptr)
                keys.insert (tag->getKey());
        return keys;
    }

    // The folder ids arrive as comma-separated text from the state tree; only
    // tokens that are whole integers count.
    std::vector<juce::int64> parseFolderIds (const juce::String& folderIds)
    {
        std::vector<juce::int64> ids;
        for (auto token : juce::StringArray::fromTokens (folderIds, ",", ""))
        {
            token = token.trim();
            const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;

            if (digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly ("0123456789"))
                ids.push_back (token.getLargeIntValue());
        }
        return ids;
    }

    bool usesSelectionTable (const SearchQuery& query)
    {
        return query.multiSelectionOnly && query.selectedIds.empty() && query.tempTableName.isNotEmpty();
    }

    juce::String selectionTableJoin (const SearchQuery& query, const juce::String& alias)
    {
        if (! LocalSearchService::isSelectionTableName (query.tempTableName))
            throw std::invalid_argument ("not a selection table name: " + query.tempTableName.toStdString());

        return "INNER JOIN `" + query.tempTableName + "` t ON " + alias + ".file_id = t.id ";
    }

    bool matchesAllOfSeveralTags (const SearchQuery& query)
    {
        return query.matchAllTags && tagIdsOf (query.tags).size() >= 2;
    }

    bool filtersByKey (const SearchQuery& query)
    {
        return ! query.keyTags.empty() && ! query.keyFilterSuspended;
    }

    bool sortsOnSampleMeta (const SearchQuery& query)
    {
        return ! query.recentOnly
            && (query.sortColumn == SearchQuery::sortByTypeAndTempo || query.sortColumn == SearchQuery::sortByKey);
    }

    bool readsFilesTable (const SearchQuery& query)
    {
        return query.recentOnly || query.hideDuplicates || query.notLoggedIn || query.notDownloadedOnly;
    }

    // Files without a content hash (not analysed yet) never stand for each other.
    constexpr const char* duplicateGroup = "IFNULL(NULLIF(files.hash, ''), -ft2.file_id)";

    juce::String grouping (const SearchQuery& query)
    {
        if (matchesAllOfSeveralTags (query))
            return "GROUP BY " + juce::String (query.hideDuplicates ? duplicateGroup : "ft2.file_id")
                 + " HAVING COUNT(DISTINCT ft2.tag_id) = " + juce::String ((int) tagIdsOf (query.tags).size()) + " ";

        if (query.hideDuplicates)
            return "GROUP BY " + juce::String (duplicateGroup) + " ";

        return {};
    }

    juce::String limitClause (int limit, int offset)
    {
        return "LIMIT " + juce::String (limit) + " OFFSET " + juce::String (juce::jmax (0, offset));
    }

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

    constexpr int selectionWindowLimit = 1000;
}

//==============================================================================
// One file of a page with the ids of its tags.
struct LocalSearchService::SampleRow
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
LocalSearchService::LocalSearchService (VexaModel& modelToUse, SampleListModel& listToUse)
    : model (modelToUse),
      list (listToUse)
{
}

LocalSearchService::~LocalSearchService() = default;

void LocalSearchService::open (const juce::File& databaseFile)
{
    log ("LocalSearchService::open");
    connection.reset();
    connection = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY);

    // A writer's checkpoint briefly locks readers out; wait for it rather than
    // failing the search.
    connection->setBusyTimeout (busyTimeoutMs);
    connection->exec ("PRAGMA temp_store=MEMORY");

    // Reads go through the shared page cache of the system instead of copies.
    connection->exec ("PRAGMA mmap_size=" + std::to_string (memoryMapBytes));
    connection->exec (createResultTable);
}

void LocalSearchService::close()
{
    connection.reset();
}

LocalSearchService::KeptResultScope::KeptResultScope (LocalSearchService& owner) : service (owner)
{
    service.keepingResult = true;
    service.keptResultSize = -1;
    service.countedResultSize = -1;
}

LocalSearchService::KeptResultScope::~KeptResultScope()
{
    service.keepingResult = false;
    service.keptResultSize = -1;
    service.countedResultSize = -1;

    try
    {
        if (service.connection != nullptr)
            service.connection->exec (emptyResultTable);
    }
    catch (const std::exception&) {}
}

SQLite::Database& LocalSearchService::getConnection()
{
    if (connection == nullptr)
        throw std::runtime_error ("the search connection is not open");

    return *connection;
}

void LocalSearchService::log (const juce::String& text) const
{
    mainLog->log (text);
}

//==============================================================================
void LocalSearchService::getMatchingSamples (int rowToInclude, bool resetRandomHistory, bool clearText)
{
    log ("LocalSearchService::getMatchingSamples");
    log ("LocalSearchService:: rowToInclude : " + juce::String (rowToInclude));

    const auto previousWindow = list.getWindowRange();
    const auto previousRow = list.getCurrentRow();

    list.centreWindowOn (rowToInclude, resetRandomHistory);

    auto query = model.buildSearchQuery (false, true);
    if (clearText)
        query.text = {};

    // The result counted here serves this search's page, tags and keys.
    const KeptResultScope keptResultScope (*this);

    if (! runQuery (query))
    {
        // The previous result stays, with its window.
        list.setWindow (previousWindow.first, previousWindow.second);
        list.setCurrentRow (previousRow);
        return;
    }

    const bool tagsMayNarrow = query.matchAllTags || query.locationFiltered || query.multiSelectionOnly
                            || query.favouritesOnly || ! query.textTags.empty() || query.text.isNotEmpty();

    if (tagsMayNarrow)
    {
        if (query.isEmpty())
            model.clearResultTagIds();
        else
            updateAvailableTags (query);
    }

    updateAvailableKeys (query);

    auto& selection = *model.getMultipleSelectionModel();

    if (! selection.isEmpty())
    {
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

void LocalSearchService::loadWindow (int windowStart, int windowSize)
{
    const auto previousWindow = list.getWindowRange();

    if (! list.setWindow (windowStart, windowSize))
        return;

    const auto query = model.buildSearchQuery (true, true);

    if (! runQuery (query))
    {
        list.setWindow (previousWindow.first, previousWindow.second);
        return;
    }

    list.clearPlaceholders();
}

bool LocalSearchService::runQuery (const SearchQuery& query)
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

    showingSelection = query.multiSelectionOnly;
    log ("LocalSearchService:: RunQuery Got " + juce::String (list.getTotalSize()) + " files");
    return true;
}

int LocalSearchService::countMatches (const SearchQuery& query)
{
    applyCount (countInDatabase (query));
    return list.getTotalSize();
}

void LocalSearchService::applyCount (const Count& count)
{
    if (count.isLibrarySize)
        list.setTotalSizeToLibrarySize();
    else
        list.setTotalSize (count.size);
}

LocalSearchService::Count LocalSearchService::countInDatabase (const SearchQuery& query)
{
    const bool shortcutAllowed = ! query.hideDuplicates && ! query.notDownloadedOnly && ! query.notLoggedIn;

    if (query.isEmpty())
        return { libraryState->getTotalFileCount(), true };

    if (query.isSingleTagOnly() && shortcutAllowed)
        return { query.tags.front()->getCount(), false };

    if (query.isPackOnly() && shortcutAllowed)
    {
        int total = 0;
        for (auto id : query.sourceIds)
            if (auto source = libraryState->getSource (id))
                total += source->getFileCount();
        return { total, false };
    }

    log ("LocalSearchService:: counting matching files from database.");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    int count = 0;

    if (onlyHidesStoreSamples (query, false))
    {
        const auto library = countLibraryOfSnapshot();
        count = library.taggedFiles - (query.notLoggedIn ? library.hiddenStoreSamples : 0);
    }
    else if (keepingResult && canKeepResult (query))
    {
        const auto built = buildResultFill (query);
        log ("LocalSearchService:: Query String " + built.getText());

        getConnection().exec (emptyResultTable);
        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);
        count = statement.exec();
        keptResultSize = count;
    }
    else
    {
        const auto built = buildQuery (query, true, false);
        log ("LocalSearchService:: Query String " + built.getText());

        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);
        count = statement.executeStep() ? statement.getColumn (0).getInt() : 0;
    }

    if (keepingResult)
        countedResultSize = count;

    log ("LocalSearchService:: Count Took " + juce::String (juce::Time::getMillisecondCounterHiRes() - start, 1)
         + ". Result " + juce::String (count));
    return { count, false };
}

void LocalSearchService::runSampleQuery (const SearchQuery& query)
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

bool LocalSearchService::hasKeptResult() const noexcept
{
    return keepingResult && keptResultSize >= 0;
}

std::vector<LocalSearchService::SampleRow> LocalSearchService::fetchPage (const SearchQuery& query)
{
    // Ordering a small result beats walking the whole library in display
    // order; the two cost the same near sqrt (page x library) files.
    const auto librarySize = (double) juce::jmax (1, libraryState->getTotalFileCount());
    const bool pageFromKeptResult = hasKeptResult() && keptResultSize <= std::sqrt ((double) juce::jmax (1, query.limit) * librarySize);

    const auto built = pageFromKeptResult                                          ? buildPageFromResult (query)
                     : keepingResult && countedResultSize >= 0 && pageCanWalkSortIndex (query, countedResultSize) ? buildQueryWalkingSortIndex (query)
                                                                                       : buildQuery (query, false, false);
    log ("LocalSearchService:: Query String " + built.getText());

    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);

    std::vector<SampleRow> rows;

    while (statement.executeStep())
    {
        const int fileId = statement.getColumn (1).getInt();

        if (rows.empty() || rows.back().fileId != fileId)
        {
            SampleRow row;
            row.fileId = fileId;
            row.folder = juce::String::fromUTF8 (statement.getColumn (3).getText());
            row.fileName = juce::String::fromUTF8 (statement.getColumn (4).getText());
            row.sourceId = statement.getColumn (5).getInt();
            row.length = statement.getColumn (6).getDouble();
            row.loop = statement.getColumn (7).getInt() != 0;
            if (! statement.getColumn (10).isNull())
                row.fileSize = statement.getColumn (10).getInt64();
            row.dateAdded = statement.getColumn (11).getInt64();
            row.tempo = statement.getColumn (12).getDouble();
            row.key = statement.getColumn (13).getInt();
            row.useFilters = statement.getColumn (14).getInt() != 0;
            row.lowPassCutoff = statement.getColumn (15).getDouble();
            row.lowPassResonance = statement.getColumn (16).getDouble();
            row.lowPassSlope = statement.getColumn (17).getInt();
            row.highPassCutoff = statement.getColumn (18).getDouble();
            row.highPassResonance = statement.getColumn (19).getDouble();
            row.highPassSlope = statement.getColumn (20).getInt();
            row.fadeIn = statement.getColumn (21).getDouble();
            row.fadeOut = statement.getColumn (22).getDouble();
            row.gain = statement.getColumn (23).getDouble();
            row.hash = statement.getColumn (24).getString();
            if (! statement.getColumn (26).isNull())
                row.peakLevel = statement.getColumn (26).getDouble();
            row.downloadUrl = juce::String::fromUTF8 (statement.getColumn (27).getText());
            row.previewUrl = juce::String::fromUTF8 (statement.getColumn (28).getText());
            row.status = statement.getColumn (29).getInt();
            rows.push_back (std::move (row));
        }

        if (! statement.getColumn (2).isNull())
            rows.back().tagIds.push_back (statement.getColumn (2).getInt());
    }

    return rows;
}

void LocalSearchService::applyPage (const std::vector<SampleRow>& rows)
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

        item->setFavourite (favouritesModel->contains (row.fileId));

        const auto storedSize = row.fileSize.value_or (0);
        item->setFileSize (storedSize > 0 ? storedSize : item->getFile().getSize());
        item->setDownloadStatus (static_cast<DownloadStatus::Statuses> (row.status));

        for (auto tagId : row.tagIds)
            if (auto tag = tagsModel->getTagById (tagId))
                item->addTag (tag, false);
    }
}

void LocalSearchService::updateAvailableTags (const SearchQuery& query)
{
    try
    {
        const auto built = hasKeptResult() && keptResultServesTags (query) ? buildAvailableTagsFromResult()
                                                                           : buildAvailableTagsQuery (query);
        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);

        std::set<int> ids;
        while (statement.executeStep())
            ids.insert (statement.getColumn (0).getInt());

        model.setResultTagIds (ids);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception update available tags : " + juce::String (e.what()));
    }
}

void LocalSearchService::updateAvailableKeys (SearchQuery& query)
{
    try
    {
        const bool fromKeptResult = hasKeptResult() && keptResultServesKeys (query);
        const auto built = onlyHidesStoreSamples (query, true) ? buildAvailableKeysOfLibrary (query)
                         : ! fromKeptResult ? buildAvailableKeysQuery (query)
                         : keysByProbing (keptResultSize, libraryState->getTotalFileCount()) ? buildAvailableKeysByProbingResult()
                                                                                             : buildAvailableKeysFromResult();
        SQLite::Statement statement (getConnection(), built.getText().toStdString());
        built.bindTo (statement);

        std::set<int> keys;
        while (statement.executeStep())
            keys.insert (statement.getColumn (0).getInt());

        model.setResultKeys (keys);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception update available keys : " + juce::String (e.what()));
    }

    query.keyFilterSuspended = false;
}

//==============================================================================
std::set<int> LocalSearchService::fetchIds (const SearchQuery& query, int firstRow, int lastRow)
{
    const auto built = buildIdQuery (query, firstRow, lastRow);
    SQLite::Statement statement (getConnection(), built.getText().toStdString());
    built.bindTo (statement);

    std::set<int> ids;
    while (statement.executeStep())
        ids.insert (statement.getColumn (0).getInt());

    return ids;
}

void LocalSearchService::selectMatchingIds (const SearchQuery& query, bool restrict, bool addRange, int firstRow, int lastRow)
{
    std::set<int> ids;

    try
    {
        ids = fetchIds (query, firstRow, lastRow);
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception run sample id query : " + juce::String (e.what()));
        return;
    }

    auto& selection = *model.getMultipleSelectionModel();

    if (addRange)
        selection.addItems (ids);
    else if (restrict)
        selection.keepOnly (ids);
    else
        selection.replaceSelection (ids);
}

void LocalSearchService::addRowsToSelection (int firstRow, int lastRow)
{
    selectMatchingIds (model.buildSearchQuery (false, true), false, true, firstRow, lastRow);
}

void LocalSearchService::selectAllMatching()
{
    auto& selection = *model.getMultipleSelectionModel();
    selection.clear();

    if (list.getTotalSize() > selectionWindowLimit)
        selectMatchingIds (model.buildSearchQuery (false, false), false, false, -1, -1);
    else
        selection.replaceSelection (list.getLoadedIds());
}

//==============================================================================
std::shared_ptr<AudioLibraryItem> LocalSearchService::getItem (int fileId)
{
    if (auto cached = list.getCachedItem (fileId))
        return cached;

    try
    {
        // Files not analysed yet have no sample_meta row and still load.
        SQLite::Statement statement (getConnection(),
            "SELECT ft.id, ft.file_id, ft.tag_id, ft.file_path, ft.file_name, ft.source_id, ft.length, ft.loop, "
            "ft.tag_hash, ft.folder_id, ft.filesize, ft.date_added, sm.tempo, sm.key, f.download_url, f.preview_url, "
            "f.status FROM file_tags AS ft LEFT JOIN sample_meta AS sm ON sm.id = ft.file_id "
            "JOIN files AS f ON f.id = ft.file_id WHERE ft.file_id = ?");
        statement.bind (1, fileId);

        std::shared_ptr<AudioLibraryItem> item;

        while (statement.executeStep())
        {
            if (item == nullptr)
            {
                const int sourceId = statement.getColumn (5).getInt();
                const auto file = libraryState->getSourceRoot (sourceId)
                                      .getChildFile (juce::String::fromUTF8 (statement.getColumn (3).getText()))
                                      .getChildFile (juce::String::fromUTF8 (statement.getColumn (4).getText()));
                const auto fileSize = statement.getColumn (10).getInt64();
                const auto dateAdded = statement.getColumn (11).getInt64();

                item = list.getOrCreateCachedItem (fileId, juce::String::fromUTF8 (statement.getColumn (4).getText()), file,
                                                   sourceId, fileSize, dateAdded,
                                                   juce::String::fromUTF8 (statement.getColumn (14).getText()),
                                                   juce::String::fromUTF8 (statement.getColumn (15).getText()));
                item->setLength ((int) statement.getColumn (6).getDouble());
                item->setFavourite (favouritesModel->contains (fileId));
                item->setTempo (statement.getColumn (12).getDouble());
                item->setKey (statement.getColumn (13).getInt());
                item->setFileSize (fileSize);
                item->setDateAdded (dateAdded);
                item->setDownloadStatus (static_cast<DownloadStatus::Statuses> (statement.getColumn (16).getInt()));
                item->setLoop (statement.getColumn (7).getInt() != 0);
            }

            if (! statement.getColumn (2).isNull())
            {
                auto tag = tagsModel->getTagById (statement.getColumn (2).getInt());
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

LocalSearchService::LibraryCount LocalSearchService::countLibraryOfSnapshot()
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

        const auto built = buildHiddenStoreSampleCount();
        SQLite::Statement hidden (getConnection(), built.getText().toStdString());
        libraryCount.hiddenStoreSamples = hidden.executeStep() ? hidden.getColumn (0).getInt() : 0;

        libraryCountVersion = version;
    }

    return libraryCount;
}

int LocalSearchService::countTaggedFiles()
{
    SQLite::Statement statement (getConnection(), "SELECT COUNT(DISTINCT file_id) from file_tags;");
    return statement.executeStep() ? statement.getColumn (0).getInt() : 0;
}

void LocalSearchService::refreshLibrarySampleCount()
{
    libraryState->setTotalFileCount (countTaggedFiles());
}

bool LocalSearchService::isSelectionTableName (const juce::String& name)
{
    return name.length() == 37 && name.startsWith ("temp_") && name.substring (5).containsOnly ("0123456789abcdef");
}

void LocalSearchService::buildWhereClause (BuiltStatement& statement, const SearchQuery& query, const Aliases& aliases)
{
    const auto& ft = aliases.fileTags;
    const auto& files = aliases.files;
    const auto& location = aliases.locationOnFileTags ? ft : files;

    std::vector<BuiltStatement> conditions;
    auto add = [&conditions] (BuiltStatement condition) { conditions.push_back (std::move (condition)); };

    if (query.recentOnly)
    {
        add (BuiltStatement (files + ".selected_time IS NOT NULL "));
    }
    else
    {
        if (! query.tags.empty())
        {
            const auto ids = tagIdsOf (query.tags);
            add (BuiltStatement (ft + ".tag_id IN ").appendIntegerList (ids).append (" "));

            // Says what the list already implies, so the partial (tag_id, file_id)
            // index serves the condition without reading the rows.
            if (! ids.empty() && *ids.begin() > TagNode::untaggedId)
                add (BuiltStatement (ft + ".tag_id > 0 "));
        }

        if (! query.sourceIds.empty())
        {
            add (BuiltStatement (location + ".source_id IN ").appendIntegerList (query.sourceIds).append (" "));

            if (query.folderIds.isNotEmpty())
                add (BuiltStatement (location + ".folder_id IN ").appendIntegerList (parseFolderIds (query.folderIds)).append (" "));
        }

        if (query.notLoggedIn)
            add (BuiltStatement (files + ".status IS NOT " + juce::String (notDownloadedStatus) + " "));
        else if (query.notDownloadedOnly)
            add (BuiltStatement (files + ".status = " + juce::String (notDownloadedStatus) + " "));

        bool textIsATypedWord = false;
        for (const auto& word : query.textTags)
        {
            if (word == nullptr)
                continue;

            add (BuiltStatement (ft + ".file_name LIKE ").bind ("%" + word->getName() + "%").append (" "));
            textIsATypedWord = textIsATypedWord || word->getName() == query.text;
        }

        if (query.text.isNotEmpty() && ! textIsATypedWord)
            add (BuiltStatement (ft + ".file_name LIKE ").bind ("%" + query.text + "%").append (" "));

        if (query.loopMode == SearchQuery::oneShotsOnly)
            add (BuiltStatement (ft + ".loop = 0 "));
        else if (query.loopMode != SearchQuery::allSamples)
            add (BuiltStatement (ft + ".loop = 1 "));

        if (filtersByKey (query))
            add (BuiltStatement ("sample_meta.key IN ").appendIntegerList (keysOf (query.keyTags)).append (" "));
    }

    if (query.multiSelectionOnly && ! query.selectedIds.empty())
        add (BuiltStatement (ft + ".file_id IN ").appendIntegerList (query.selectedIds).append (" "));

    if (conditions.empty())
        return;

    statement.append ("WHERE ");
    for (size_t i = 0; i < conditions.size(); ++i)
    {
        if (i > 0)
            statement.append ("AND ");
        statement.append (conditions[i]);
    }
}

juce::String LocalSearchService::buildOrdering (const SearchQuery& query, const juce::String& alias, bool walkSortIndex)
{
    const juce::String direction = query.ascending ? "ASC" : "DESC";
    const auto tieBreak = alias + ".file_id " + direction + " ";

    if (query.recentOnly)
        return "ORDER BY files.selected_time DESC, " + alias + ".file_id DESC ";

    if (walkSortIndex && (query.sortColumn == SearchQuery::sortByFileSize || query.sortColumn == SearchQuery::sortByDateAdded))
    {
        const juce::String column = query.sortColumn == SearchQuery::sortByFileSize ? ".filesize " : ".date_added ";
        return "ORDER BY " + alias + column + direction + " NULLS LAST, " + tieBreak;
    }

    switch (query.sortColumn)
    {
        case SearchQuery::sortByName:
            return "ORDER BY " + alias + ".file_name COLLATE NOCASE " + direction + ", " + tieBreak;
        case SearchQuery::sortByKey:
            return "ORDER BY sample_meta.key = 0, sample_meta.key " + direction + ", " + tieBreak;
        case SearchQuery::sortByTypeAndTempo:
            return "ORDER BY " + alias + ".loop DESC, sample_meta.tempo " + direction + ", " + tieBreak;
        case SearchQuery::sortByLength:
            return "ORDER BY " + alias + ".length IS NULL, " + alias + ".length < 0, " + alias + ".length " + direction + ", " + tieBreak;
        case SearchQuery::sortByFileSize:
            return "ORDER BY " + alias + ".filesize IS NULL, " + alias + ".filesize " + direction + ", " + tieBreak;
        case SearchQuery::sortByDateAdded:
            return "ORDER BY " + alias + ".date_added IS NULL, " + alias + ".date_added " + direction + ", " + tieBreak;
        default:
            return "ORDER BY " + tieBreak;
    }
}

BuiltStatement LocalSearchService::buildInnerQuery (const SearchQuery& query, InnerForm form, bool walkSortIndex)
{
    // A file's status is the same on all its rows, so checking it once per
    // file after the grouping keeps the same files; it saves a files lookup
    // for every row of every listed tag.
    if (form != InnerForm::page && matchesAllOfSeveralTags (query) && ! query.hideDuplicates
        && (query.notLoggedIn || query.notDownloadedOnly) && ! query.recentOnly)
    {
        auto anyStatus = query;
        anyStatus.notLoggedIn = anyStatus.notDownloadedOnly = false;

        return BuiltStatement ("SELECT grouped.file_id FROM (")
            .append (buildInnerQuery (anyStatus, form))
            .append (") AS grouped LEFT JOIN files ON grouped.file_id = files.id WHERE files.status "
                     + juce::String (query.notLoggedIn ? "IS NOT " : "= ") + juce::String (notDownloadedStatus) + " ");
    }

    // Grouped rows are one per file (or per content) already.
    BuiltStatement statement (query.hideDuplicates      ? "SELECT MIN(ft2.file_id) AS file_id FROM file_tags ft2 "
                              : matchesAllOfSeveralTags (query) ? "SELECT ft2.file_id FROM file_tags ft2 "
                                                                 : "SELECT DISTINCT ft2.file_id FROM file_tags ft2 ");

    if (form != InnerForm::count && query.isPackOnly() && ! query.sourceIds.empty())
        statement.append ("INDEXED BY `" + juce::String (packIndexName) + "` ");

    // At most one files row per file, so the join is left out when nothing reads it.
    if (readsFilesTable (query))
        statement.append ("LEFT JOIN files ON ft2.file_id = files.id ");

    if (query.favouritesOnly)
        statement.append ("INNER JOIN favourites ON ft2.file_id = favourites.file_id ");

    // A large selection lives in its table; joining it here, inside the page,
    // gives the same rows as the id list of a small one.
    if (usesSelectionTable (query))
        statement.append (selectionTableJoin (query, "ft2"));

    if ((form != InnerForm::count && sortsOnSampleMeta (query)) || filtersByKey (query))
        statement.append ("LEFT JOIN sample_meta ON ft2.file_id = sample_meta.id ");

    buildWhereClause (statement, query, Aliases());
    statement.append (grouping (query));

    switch (form)
    {
        case InnerForm::innerOnly:
            break;

        case InnerForm::count:
            if (query.recentOnly)
                statement.append ("LIMIT " + juce::String (SearchQuery::recentFilesLimit) + " ");
            break;

        case InnerForm::page:
            statement.append (buildOrdering (query, "ft2", walkSortIndex));
            if (query.limit >= 0)
                statement.append (limitClause (query.limit, query.offset));
            break;
    }

    return statement;
}

namespace
{
    BuiltStatement sampleQueryAround (const SearchQuery& query, const BuiltStatement& page)
    {
        return BuiltStatement ("SELECT ")
            .append (sampleColumns)
            .append ("FROM file_tags ft LEFT JOIN sample_meta ON ft.file_id = sample_meta.id "
                     "LEFT JOIN files ON ft.file_id = files.id WHERE ft.file_id IN (")
            .append (page)
            .append (") ")
            .append (LocalSearchService::buildOrdering (query, "ft"));
    }
}

BuiltStatement LocalSearchService::buildQuery (const SearchQuery& query, bool countOnly, bool innerOnly)
{
    if (innerOnly)
        return buildInnerQuery (query, InnerForm::innerOnly);

    if (countOnly)
        return BuiltStatement ("SELECT COUNT(*) FROM (")
            .append (buildInnerQuery (query, InnerForm::count))
            .append (") ");

    return sampleQueryAround (query, buildInnerQuery (query, InnerForm::page));
}

bool LocalSearchService::pageCanWalkSortIndex (const SearchQuery& query, int resultSize)
{
    // Past about a quarter of the result the walk costs more than the sort.
    constexpr int walkedShareOfResult = 4;

    return ! query.recentOnly && query.limit >= 0
        && (query.sortColumn == SearchQuery::sortByFileSize || query.sortColumn == SearchQuery::sortByDateAdded)
        && (juce::int64) (juce::jmax (0, query.offset) + query.limit) * walkedShareOfResult <= (juce::int64) resultSize;
}

BuiltStatement LocalSearchService::buildQueryWalkingSortIndex (const SearchQuery& query)
{
    return sampleQueryAround (query, buildInnerQuery (query, InnerForm::page, true));
}

bool LocalSearchService::canKeepResult (const SearchQuery& query)
{
    // The recent files are counted unordered up to their limit, so the counted
    // set need not be the page's.
    return ! query.recentOnly;
}

BuiltStatement LocalSearchService::buildResultFill (const SearchQuery& query)
{
    jassert (canKeepResult (query));
    return BuiltStatement ("INSERT INTO " + juce::String (resultTable) + " ")
        .append (buildInnerQuery (query, InnerForm::count));
}

BuiltStatement LocalSearchService::buildPageFromResult (const SearchQuery& query)
{
    BuiltStatement page ("SELECT DISTINCT ft2.file_id FROM file_tags ft2 ");

    if (sortsOnSampleMeta (query))
        page.append ("LEFT JOIN sample_meta ON ft2.file_id = sample_meta.id ");

    page.append ("WHERE ft2.file_id IN " + juce::String (resultTable) + " ")
        .append (buildOrdering (query, "ft2"));

    if (query.limit >= 0)
        page.append (limitClause (query.limit, query.offset));

    return sampleQueryAround (query, page);
}

BuiltStatement LocalSearchService::buildAvailableTagsFromResult()
{
    return BuiltStatement ("SELECT DISTINCT(tag_id) FROM file_tags ft WHERE ft.file_id IN " + juce::String (resultTable));
}

BuiltStatement LocalSearchService::buildAvailableKeysFromResult()
{
    return BuiltStatement ("SELECT DISTINCT IFNULL(sample_meta.key, 0) FROM " + juce::String (resultTable)
                           + " AS result LEFT JOIN sample_meta ON sample_meta.id = result.file_id");
}

bool LocalSearchService::keysByProbing (int resultSize, int librarySize)
{
    // A probe may walk every analysed file of a key the result lacks, so it
    // pays only when the result covers a good share of the library.
    constexpr int librarySharePerResult = 4;
    return (juce::int64) resultSize * librarySharePerResult >= (juce::int64) librarySize;
}

namespace
{
    // The distinct keys of sample_meta, one index seek each.
    constexpr const char* distinctKeys =
        "WITH RECURSIVE k(key) AS (SELECT MIN(key) FROM sample_meta UNION ALL "
        "SELECT (SELECT MIN(key) FROM sample_meta WHERE key > k.key) FROM k WHERE k.key IS NOT NULL) ";
}

BuiltStatement LocalSearchService::buildAvailableKeysByProbingResult()
{
    // A file without a sample_meta row or key counts as key 0, as in the
    // query this stands for.
    return BuiltStatement (juce::String (distinctKeys) + "SELECT k.key FROM k WHERE k.key IS NOT NULL "
                           "AND EXISTS (SELECT 1 FROM sample_meta AS s WHERE s.key = k.key AND s.id IN "
                           + juce::String (resultTable) + ") "
                           "UNION SELECT 0 WHERE EXISTS (SELECT 1 FROM " + juce::String (resultTable)
                           + " AS result LEFT JOIN sample_meta ON sample_meta.id = result.file_id "
                             "WHERE IFNULL(sample_meta.key, 0) = 0)");
}

bool LocalSearchService::onlyHidesStoreSamples (const SearchQuery& query, bool ignoringKeys)
{
    // Only-not-downloaded leaves a small result, better listed.
    return query.text.isEmpty() && query.textTags.empty() && query.tags.empty() && ! query.favouritesOnly
        && query.loopMode == SearchQuery::allSamples && query.sourceIds.empty() && ! query.multiSelectionOnly
        && (ignoringKeys || ! filtersByKey (query)) && ! query.recentOnly && ! query.hideDuplicates
        && (query.notLoggedIn || ! query.notDownloadedOnly);
}

BuiltStatement LocalSearchService::buildHiddenStoreSampleCount()
{
    // The files the not-logged-in condition takes out of the library.
    return BuiltStatement ("SELECT COUNT(*) FROM files WHERE status = " + juce::String (notDownloadedStatus)
                           + " AND EXISTS (SELECT 1 FROM file_tags ft2 WHERE ft2.file_id = files.id)");
}

BuiltStatement LocalSearchService::buildAvailableKeysOfLibrary (const SearchQuery& query)
{
    jassert (onlyHidesStoreSamples (query, true));

    auto withoutKeys = query;
    withoutKeys.keyFilterSuspended = true;

    // The same conditions as the result's own; a file without a sample_meta
    // row or key counts as key 0.
    BuiltStatement where;
    buildWhereClause (where, withoutKeys, Aliases());
    const juce::String conjunction = where.isEmpty() ? "WHERE " : "AND ";

    return BuiltStatement (juce::String (distinctKeys) + "SELECT k.key FROM k WHERE k.key IS NOT NULL "
                           "AND EXISTS (SELECT 1 FROM sample_meta AS s JOIN file_tags ft2 ON ft2.file_id = s.id "
                           "LEFT JOIN files ON ft2.file_id = files.id ")
        .append (where)
        .append (conjunction + "s.key = k.key) "
                 "UNION SELECT 0 WHERE EXISTS (SELECT 1 FROM file_tags ft2 LEFT JOIN files ON ft2.file_id = files.id "
                 "LEFT JOIN sample_meta ON ft2.file_id = sample_meta.id ")
        .append (where)
        .append (conjunction + "IFNULL(sample_meta.key, 0) = 0)");
}

BuiltStatement LocalSearchService::buildIdQuery (const SearchQuery& query, int firstRow, int lastRow)
{
    const bool hasRange = firstRow != -1 && lastRow != -1;

    // Location alone: the files table answers directly.
    if (! hasRange && query.isLocationOnly() && ! query.hideDuplicates && ! query.recentOnly)
    {
        BuiltStatement statement ("SELECT f.id FROM files f ");
        buildWhereClause (statement, query, { "ft2", "f", false });
        return statement;
    }

    // Otherwise the ids are those of the page query, so a selection holds
    // exactly the rows the table shows.
    auto rows = query;

    if (hasRange)
    {
        rows.offset = firstRow;
        rows.limit = juce::jmax (0, lastRow - firstRow + 1);
        return buildInnerQuery (rows, InnerForm::page);
    }

    if (query.recentOnly)
    {
        rows.offset = 0;
        rows.limit = SearchQuery::recentFilesLimit;
        return buildInnerQuery (rows, InnerForm::page);
    }

    return buildInnerQuery (rows, InnerForm::innerOnly);
}

BuiltStatement LocalSearchService::buildAvailableTagsQuery (const SearchQuery& query)
{
    auto widened = query;

    if (! query.matchAllTags)
        widened.tags.clear();

    return BuiltStatement ("SELECT DISTINCT(tag_id) FROM file_tags ft WHERE ft.file_id IN (")
        .append (buildInnerQuery (widened, InnerForm::innerOnly))
        .append (")");
}

BuiltStatement LocalSearchService::buildAvailableKeysQuery (const SearchQuery& query)
{
    auto withoutKeys = query;
    withoutKeys.keyFilterSuspended = true;

    return BuiltStatement ("SELECT DISTINCT IFNULL(sample_meta.key, 0) FROM (")
        .append (buildInnerQuery (withoutKeys, InnerForm::innerOnly))
        .append (") AS result LEFT JOIN sample_meta ON sample_meta.id = result.file_id");
}

} // namespace vexa
