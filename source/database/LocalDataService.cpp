#include "database/LocalDataService.h"

#include "database/MigrationService.h"
#include "database/StringHash.h"
#include "indexing/TagExistingJob.h"
#include "state/DownloadStatus.h"
#include "state/FileSource.h"
#include "ui/shell/MainLog.h"

#include <VexaBinaryData.h>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>

namespace vexa
{

namespace
{
    juce::String quoteIdentifier (const juce::String& name)
    {
        return "\"" + name.replace ("\"", "\"\"") + "\"";
    }

    SQLite::Exception notOpenError()
    {
        return SQLite::Exception ("the sample database is not open", SQLITE_MISUSE);
    }
}

//==============================================================================
// Serialised access

LocalDataService::WriterAccess::WriterAccess (LocalDataService& owner)
    : service (&owner), lock (owner.writerMutex)
{
}

bool LocalDataService::WriterAccess::isConnected() const noexcept
{
    return service->connection != nullptr;
}

SQLite::Database& LocalDataService::WriterAccess::database() const
{
    if (service->connection == nullptr)
        throw notOpenError();

    return *service->connection;
}

SQLite::Statement& LocalDataService::WriterAccess::statement (StatementId id) const
{
    auto& slot = service->statements[(size_t) id];

    if (slot == nullptr)
        throw SQLite::Exception ("statement not prepared: " + getStatementSql (id).toStdString(), SQLITE_MISUSE);

    // tryReset: a plain reset would rethrow the error of the statement's last run.
    slot->tryReset();
    slot->clearBindings();
    return *slot;
}

LocalDataService::WriterAccess LocalDataService::getDatabase()
{
    return WriterAccess (*this);
}

//==============================================================================
// Lifecycle

LocalDataService::LocalDataService() = default;

LocalDataService::~LocalDataService()
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    migrationService.reset();
    finalizeStatements();
    connection.reset();
}

bool LocalDataService::open (const juce::File& databaseFile, bool migrate)
{
    auto writer = getDatabase();
    const bool wasOpen = connection != nullptr;
    const bool fileExisted = databaseFile.getFullPathName().isNotEmpty() && databaseFile.existsAsFile();

    // A first open that fails lets go of the file again, so nothing holds it and
    // the next start-up begins afresh.
    const auto fail = [this, wasOpen]
    {
        if (! wasOpen)
            closeConnection();

        return false;
    };

    if (! openConnection (databaseFile))
        return false;

    bool isEmptyDatabase = false;

    if (isUnusableFile (isEmptyDatabase))
        return fail();

    if (! wasOpen)
        removeTempTables();

    migrationService = std::make_unique<MigrationService> (*connection, *this);
    migrationService->registerStringHash();

    const bool isNew = ! fileExisted || isEmptyDatabase;

    if (isNew)
    {
        log ("LocalDataService:: DB doesn't exist, creating new");

        if (! createNewDatabase())
            return fail();
    }

    try
    {
        prepare (StatementId::replaceAppMeta);
        prepare (StatementId::selectAppMeta);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't prepare app meta statements: " + juce::String (e.what()));
        return fail();
    }

    if (! loadAppMeta (false))
        return fail();

    if (! isNew)
    {
        log ("LocalDataService:: DB already exists, checking version");

        if (migrate && ! migrateDatabase())
            return fail();
    }

    try
    {
        prepareStatements();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't prepare statements: " + juce::String (e.what()));
        finalizeStatements();
        return fail();
    }

    if (isFactoryTagResetPending())
    {
        resetFactoryTags();
        tagsModel->resetTree();
        clearFactoryTagResetPending();
    }

    openFlag = true;
    return true;
}

bool LocalDataService::isOpen() const noexcept
{
    // Lock-free: later instances poll it while the first one migrates.
    return openFlag;
}

void LocalDataService::close()
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    closeConnection();
    openFlag = false;
    dbversion = 0;

    const juce::ScopedLock sl (appMetaLock);
    appMetaRoot.removeAllChildren (nullptr);
    appMetaLoaded = false;
}

void LocalDataService::releaseStatements()
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    finalizeStatements();
}

juce::File LocalDataService::getDatabasePath() const
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    return databasePath;
}

bool LocalDataService::openConnection (const juce::File& databaseFile)
{
    if (connection != nullptr)
    {
        log ("LocalDataService:: DB already open.");
        return true;
    }

    try
    {
        connection = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(),
                                                         SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX,
                                                         busyTimeoutMs);
        databasePath = databaseFile;
        log ("LocalDataService:: Opened DB at : " + databaseFile.getFullPathName());
        return true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: DB exception: " + juce::String (e.what()));
        connection.reset();
        return false;
    }
}

void LocalDataService::closeConnection()
{
    migrationService.reset();
    finalizeStatements();
    connection.reset();
}

// Refuses what must not be written to: a file that is not an SQLite database
// or whose schema can't be read, a read-only file, and a database that isn't
// ours. A database without any table counts as new.
bool LocalDataService::isUnusableFile (bool& isEmptyDatabase)
{
    const auto path = databasePath.getFullPathName();

    try
    {
        juce::StringArray tables;
        SQLite::Statement query (*connection, "SELECT name FROM sqlite_master WHERE type='table'");

        while (query.executeStep())
            tables.add (juce::String::fromUTF8 (query.getColumn (0).getText()));

        if (sqlite3_db_readonly (connection->getHandle(), "main") == 1)
        {
            log ("LocalDataService:: DB file is read-only, not opening it: " + path);
            return true;
        }

        isEmptyDatabase = tables.isEmpty();

        if (! isEmptyDatabase && ! tables.contains ("appmeta"))
        {
            log ("LocalDataService:: DB file is not a sample database, not opening it: " + path);
            return true;
        }

        return false;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: DB file can't be read, not opening it: " + path + " : " + juce::String (e.what()));
        return true;
    }
}

void LocalDataService::removeTempTables()
{
    log ("LocalDataService:: removing temp tables");

    try
    {
        juce::StringArray names;

        {
            // Only the selection tables: "temp_" itself, not any name with "temp" and one more character.
            SQLite::Statement query (*connection, "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'temp\\_%' ESCAPE '\\';");

            while (query.executeStep())
                names.add (juce::String::fromUTF8 (query.getColumn (0).getText()));
        }

        for (const auto& name : names)
        {
            const auto sql = "DROP TABLE " + quoteIdentifier (name);
            log ("LocalDataService:: " + sql);
            connection->exec (sql.toStdString());
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception removing stale temp tables " + juce::String (e.what()));
    }
}

// Runs the schema script. Pragmas run first, on their own; the tables, the
// version row and the indices then go in one transaction, so a failure leaves
// a file without tables, which the next open creates again.
bool LocalDataService::createNewDatabase()
{
    log ("LocalDataService:: Creating New Database.");

    const auto script = juce::String::fromUTF8 (VexaBinaryData::createdb_sql, VexaBinaryData::createdb_sqlSize);
    int version = 0;
    bool inTransaction = false;

    try
    {
        for (auto line : juce::StringArray::fromTokens (script, "\n", ""))
        {
            line = line.trim();

            if (line.isEmpty())
                continue;

            if (line.startsWith ("--!"))
            {
                version = line.substring (3).trimStart().getIntValue();
                continue;
            }

            if (! inTransaction && ! line.startsWithIgnoreCase ("PRAGMA"))
            {
                connection->exec ("BEGIN");
                inTransaction = true;
            }

            log ("LocalDataService:: DB " + line);
            connection->exec (line.toStdString());
        }

        if (! inTransaction)
        {
            connection->exec ("BEGIN");
            inTransaction = true;
        }

        if (version > 0)
            setDbVersion (version);

        if (! migrationService->createIndices())
            throw SQLite::Exception ("the indices could not be created", SQLITE_ERROR);

        connection->exec ("COMMIT");
        return true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Create Table exception: " + juce::String (e.what()));

        if (inTransaction)
            connection->tryExec ("ROLLBACK");

        return false;
    }
}

bool LocalDataService::migrateDatabase()
{
    const auto reached = migrationService->migrate (dbversion);

    if (! reached.has_value())
    {
        // Rolled back: the table holds what it held before, the copy follows.
        loadAppMeta (true);
        return false;
    }

    if (*reached == dbversion)
        return dbversion > schemaVersion || migrationService->createIndices();

    dbversion = *reached;
    factoryTagResetPending = factoryTagResetPending || migrationService->needsFactoryTagReset();

    const juce::ScopedLock sl (appMetaLock);
    auto meta = appMetaRoot.getChildWithName (metaType);

    if (meta.isValid())
        meta.setProperty ("dbversion", juce::String (dbversion), nullptr);

    return true;
}

void LocalDataService::setDbVersion (int version)
{
    auto writer = getDatabase();
    writer.database().exec ("REPLACE INTO appmeta VALUES ('dbversion'," + std::to_string (version) + ")");
}

bool LocalDataService::checkJournalSize (bool checkpointIfLarge)
{
    auto writer = getDatabase();

    if (connection == nullptr)
        return false;

    const juce::File journal (juce::String::fromUTF8 (connection->getFilename().c_str()) + "-wal");

    if (! journal.existsAsFile() || journal.getSize() <= walSizeLimitBytes)
        return false;

    if (checkpointIfLarge)
    {
        // No statement of the writer may hold the log while it is truncated; the
        // writer lock keeps every user out until the statements are back.
        releaseStatements();

        try
        {
            SQLite::Database checkpointConnection (connection->getFilename(), SQLite::OPEN_READWRITE);
            SQLite::Statement checkpoint (checkpointConnection, "PRAGMA wal_checkpoint(TRUNCATE);");

            if (checkpoint.executeStep() && checkpoint.getColumn (0).getInt() == 1)
                log ("LocalDataService::checkJournalSize: WAL checkpoint failed!");
        }
        catch (const std::exception& e)
        {
            log ("LocalDataService::checkJournalSize: " + juce::String (e.what()));
        }

        // Prepared again even when the checkpoint failed, so storage keeps working.
        open (databasePath, false);
    }

    return true;
}

//==============================================================================
// Statements

void LocalDataService::prepare (StatementId id)
{
    if (connection == nullptr)
        throw notOpenError();

    auto& slot = statements[(size_t) id];
    slot.reset();
    slot = std::make_unique<SQLite::Statement> (*connection, getStatementSql (id).toStdString());
}

void LocalDataService::prepareRange (StatementId first, StatementId last)
{
    for (auto i = (int) first; i <= (int) last; ++i)
        prepare ((StatementId) i);
}

void LocalDataService::prepareSourceRemovalStatements()
{
    auto writer = getDatabase();

    for (auto id : { StatementId::deleteSourceFileTags, StatementId::deleteSourceSampleMeta, StatementId::deleteSourceFiles,
                     StatementId::deleteSourceFolders, StatementId::deleteSource, StatementId::recountAllTagUse,
                     StatementId::deleteOrphanFavourites })
        prepare (id);
}

void LocalDataService::prepareStatements()
{
    auto writer = getDatabase();
    prepareRange (StatementId::replaceFileSource, StatementId::selectSourceIdsByHash);
    prepareAnalysisStatements();
}

void LocalDataService::prepareAnalysisStatements()
{
    auto writer = getDatabase();
    prepareRange (StatementId::updateFileAnalysis, StatementId::replaceSampleMeta);
}

void LocalDataService::finalizeStatements()
{
    for (auto& statement : statements)
        statement.reset();
}

bool LocalDataService::isFactoryTagResetPending() const noexcept
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    return factoryTagResetPending;
}

void LocalDataService::clearFactoryTagResetPending() noexcept
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    factoryTagResetPending = false;
}

//==============================================================================
// App meta

bool LocalDataService::loadAppMeta (bool reload)
{
    auto writer = getDatabase();
    const juce::ScopedLock sl (appMetaLock);

    if (appMetaLoaded && ! reload)
        return true;

    const auto readAll = [this, &writer]
    {
        juce::ValueTree meta (metaType);
        auto& query = writer.statement (StatementId::selectAppMeta);

        while (query.executeStep())
        {
            const auto key = juce::String::fromUTF8 (query.getColumn (0).getText());
            const auto value = juce::String::fromUTF8 (query.getColumn (1).getText());

            if (key.isEmpty())
                continue;

            meta.setProperty (key, value, nullptr);

            if (key == "dbversion")
                dbversion = value.getIntValue();
        }

        query.tryReset();
        return meta;
    };

    bool loaded = false;

    try
    {
        auto meta = readAll();

        if (meta.getNumProperties() == 0)
        {
            createDefaultAppMeta();
            meta = readAll();
        }

        appMetaRoot.removeAllChildren (nullptr);
        appMetaRoot.appendChild (meta, nullptr);
        loaded = true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't create app meta " + juce::String (e.what()));
    }

    appMetaLoaded = true;
    return loaded;
}

void LocalDataService::createDefaultAppMeta()
{
    auto writer = getDatabase();
    log ("LocalDataService:: Creating app meta");

    try
    {
        SQLite::Transaction transaction (writer.database());

        const auto write = [&writer] (const char* key, const juce::String& value)
        {
            auto& statement = writer.statement (StatementId::replaceAppMeta);
            statement.bind (1, key);
            statement.bind (2, value.toStdString());
            statement.exec();
        };

        write ("tags", "0");
        write ("lastUpdated", juce::String (juce::Time::currentTimeMillis()));
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't create app meta " + juce::String (e.what()));
    }
}

juce::String LocalDataService::getAppMeta (const juce::String& key) const
{
    const juce::ScopedLock sl (appMetaLock);
    return appMetaRoot.getChildWithName (metaType).getProperty (key).toString();
}

void LocalDataService::setAppMeta (const juce::String& key, const juce::String& value)
{
    auto writer = getDatabase();
    const juce::ScopedLock sl (appMetaLock);

    try
    {
        auto& statement = writer.statement (StatementId::replaceAppMeta);
        statement.bind (1, key.toStdString());
        statement.bind (2, value.toStdString());
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating appmeta table " + juce::String (e.what()));
        return;
    }

    auto meta = appMetaRoot.getChildWithName (metaType);

    if (meta.isValid() && key.isNotEmpty())
        meta.setProperty (key, value, nullptr);
}

int LocalDataService::getDbVersion() const noexcept
{
    const std::lock_guard<std::recursive_mutex> lock (writerMutex);
    return dbversion;
}

//==============================================================================
// Savepoints

void LocalDataService::savepoint (const juce::String& name)
{
    getDatabase().database().exec (("SAVEPOINT " + quoteIdentifier (name)).toStdString());
}

void LocalDataService::releaseSavepoint (const juce::String& name)
{
    getDatabase().database().exec (("RELEASE " + quoteIdentifier (name)).toStdString());
}

void LocalDataService::rollbackToSavepoint (const juce::String& name)
{
    auto writer = getDatabase();
    writer.database().exec (("ROLLBACK TO " + quoteIdentifier (name)).toStdString());
    writer.database().exec (("RELEASE " + quoteIdentifier (name)).toStdString());
}

//==============================================================================
// Library sources and folders

void LocalDataService::removeSource (int sourceId, bool useTransaction, bool recountTags)
{
    // Always atomic: the savepoint is the transaction when the caller has none.
    juce::ignoreUnused (useTransaction);

    if (sourceId == -1)
        return;

    auto writer = getDatabase();
    static constexpr const char* savepointName = "removeSource";

    try
    {
        savepoint (savepointName);

        for (auto id : { StatementId::deleteSourceFileTags, StatementId::deleteSourceSampleMeta, StatementId::deleteSourceFiles,
                         StatementId::deleteSourceFolders, StatementId::deleteSource })
        {
            auto& statement = writer.statement (id);
            statement.bind (1, sourceId);
            statement.exec();
        }

        if (recountTags)
            writer.statement (StatementId::recountAllTagUse).exec();

        writer.statement (StatementId::deleteOrphanFavourites).exec();
        releaseSavepoint (savepointName);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception Removing Source " + juce::String (e.what()));

        try
        {
            rollbackToSavepoint (savepointName);
        }
        catch (const std::exception&)
        {
        }
    }
}

//==============================================================================
// Tags

namespace
{
    // An operation's transaction as a savepoint: a plain transaction on its own,
    // and nested when the caller (a tagging job) already has one open.
    class TagSavepoint
    {
    public:
        TagSavepoint (LocalDataService& serviceToUse, const char* nameToUse)
            : service (serviceToUse), name (nameToUse)
        {
            service.savepoint (name);
        }

        ~TagSavepoint()
        {
            if (finished)
                return;

            try
            {
                service.rollbackToSavepoint (name);
            }
            catch (const std::exception&)
            {
            }
        }

        void commit()
        {
            service.releaseSavepoint (name);
            finished = true;
        }

    private:
        LocalDataService& service;
        const char* name;
        bool finished = false;

        JUCE_DECLARE_NON_COPYABLE (TagSavepoint)
    };

    // Connection-private table of the file ids a bulk tag change works on.
    constexpr const char* tagFileIdsTable = "tag_op_file_ids";

    constexpr int okButtonFlag = 0x1;
    constexpr int storeTagType = (int) TagNode::storeTag;

    juce::String placeholders (size_t count)
    {
        juce::StringArray marks;

        for (size_t i = 0; i < count; ++i)
            marks.add ("?");

        return marks.joinIntoString (", ");
    }

    std::string text (const juce::String& s)
    {
        return s.toStdString();
    }

    juce::String textOf (const SQLite::Column& column)
    {
        return column.isNull() ? juce::String() : juce::String::fromUTF8 (column.getText());
    }

    int intOf (const SQLite::Column& column)
    {
        return column.isNull() ? 0 : column.getInt();
    }

    TagNode::TagType tagTypeOf (const SQLite::Column& column)
    {
        switch (intOf (column))
        {
            case TagNode::keyTag:          return TagNode::keyTag;
            case TagNode::favouritesChip:  return TagNode::favouritesChip;
            case TagNode::textTag:         return TagNode::textTag;
            case TagNode::genreTag:        return TagNode::genreTag;
            case TagNode::labelTag:        return TagNode::labelTag;
            case TagNode::storeTag:        return TagNode::storeTag;
            default:                       return TagNode::standardTag;
        }
    }

    void fillFileIdTable (SQLite::Database& db, const std::set<int>& fileIds)
    {
        db.exec (text ("CREATE TEMP TABLE IF NOT EXISTS " + juce::String (tagFileIdsTable) + " (id INTEGER PRIMARY KEY)"));
        db.exec (text ("DELETE FROM " + juce::String (tagFileIdsTable)));

        SQLite::Statement insert (db, text ("INSERT OR IGNORE INTO " + juce::String (tagFileIdsTable) + " VALUES (?)"));

        for (auto id : fileIds)
        {
            insert.bind (1, id);
            insert.exec();
            insert.reset();
        }
    }

    // Tags that don't make a file tagged when a tag is taken off it.
    juce::String notRealTagTypes()
    {
        return juce::String ((int) TagNode::genreTag) + ", " + juce::String ((int) TagNode::labelTag) + ", "
               + juce::String ((int) TagNode::storeTag);
    }
}

void LocalDataService::loadTags()
{
    if (tagsModel->isLoaded())
        return;

    if (getAndCreateTags() > 0)
    {
        log ("LocalDataService:: Get tag names from DB");
        loadTagNames();
        loadTagExcludes();
    }
    else
    {
        log ("LocalDataService:: No tags in database, loading from file");
        const auto tags = tagsModel->loadTagTree();
        log ("LocalDataService:: Saving tags to database");

        auto writer = getDatabase();
        TagSavepoint transaction (*this, "loadTags");

        for (auto& tag : tags)
            saveTag (*tag);

        transaction.commit();
    }

    tagsModel->registerKeywords();
}

int LocalDataService::getAndCreateTags()
{
    int created = 0;

    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "getAndCreateTags");
        auto& query = writer.statement (StatementId::selectLiveTags);

        while (query.executeStep())
        {
            if (tagsModel->createTag (intOf (query.getColumn (0)), textOf (query.getColumn (1)), intOf (query.getColumn (2)),
                                      intOf (query.getColumn (3)), tagTypeOf (query.getColumn (6)),
                                      query.getColumn (5).getInt64()) != nullptr)
                ++created;
        }

        log ("LocalDataService:: created " + juce::String (created) + " tags from DB.");
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get tags " + juce::String (e.what()));
    }

    tagsModel->sortTags();
    return created;
}

void LocalDataService::writeTag (const TagNode& tag)
{
    if (tag.getId() < 0)
        return;

    auto writer = getDatabase();
    const auto hash = stringHash (tag.getName());

    auto& replaceTag = writer.statement (StatementId::replaceTag);
    replaceTag.bind (":ID", tag.getId());
    replaceTag.bind (":NAME", text (tag.getName()));
    replaceTag.bind (":PARENT", tag.getParentId());
    replaceTag.bind (":HASH", (int64_t) hash);
    replaceTag.bind (":TYPE", (int) tag.getType());
    replaceTag.exec();

    for (auto& name : tag.getNames())
    {
        auto& replaceName = writer.statement (StatementId::replaceTagName);
        replaceName.bind (":ID", tag.getId());
        replaceName.bind (":NAME", text (name));
        replaceName.bind (":HASH", (int64_t) hash);
        replaceName.exec();
    }

    for (auto& exclude : tag.getExcludes())
    {
        auto& replaceExclude = writer.statement (StatementId::replaceTagExclude);
        replaceExclude.bind (":ID", tag.getId());
        replaceExclude.bind (":EXCLUDE", text (exclude));
        replaceExclude.bind (":HASH", (int64_t) hash);
        replaceExclude.exec();
    }
}

void LocalDataService::saveTag (const TagNode& tag)
{
    try
    {
        writeTag (tag);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Insert tag exception: " + juce::String (e.what()));
    }
}

void LocalDataService::loadTagNames()
{
    try
    {
        auto writer = getDatabase();
        auto& query = writer.statement (StatementId::selectLiveTagNames);

        while (query.executeStep())
            tagsModel->addTagName (intOf (query.getColumn (0)), textOf (query.getColumn (1)));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get tag names " + juce::String (e.what()));
    }
}

void LocalDataService::loadTagExcludes()
{
    try
    {
        auto writer = getDatabase();
        auto& query = writer.statement (StatementId::selectLiveTagExcludes);

        while (query.executeStep())
            tagsModel->addTagExclude (intOf (query.getColumn (0)), textOf (query.getColumn (1)));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get tag excludes " + juce::String (e.what()));
    }
}

void LocalDataService::loadFileTagMap()
{
    if (! tagsModel->isFileTagMapEmpty())
        return;

    auto writer = getDatabase();
    SQLite::Statement query (writer.database(), "SELECT file_id, tag_id FROM file_tags ORDER BY id");

    while (query.executeStep())
        tagsModel->appendFileTag (intOf (query.getColumn (0)), intOf (query.getColumn (1)));
}

void LocalDataService::addToUseCount (int tagId, int delta)
{
    auto writer = getDatabase();
    auto& increment = writer.statement (StatementId::addTagUseCount);
    increment.bind (1, delta);
    increment.bind (2, tagId);
    increment.exec();
}

void LocalDataService::addTagCounts (const std::map<int, int>& countsByTagId)
{
    try
    {
        for (auto& [tagId, count] : countsByTagId)
        {
            if (count <= 0)
                continue;

            addToUseCount (tagId, count);
            tagsModel->addTagCount (tagId, count);
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating tag count : " + juce::String (e.what()));
    }
}

void LocalDataService::recountTagUsage()
{
    try
    {
        getDatabase().statement (StatementId::recountAllTagUse).exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Problem updating tag counts : " + juce::String (e.what()));
    }
}

void LocalDataService::refreshTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn)
{
    tagsModel->clearCounts (tagsModel->getAllTags());

    try
    {
        if (! sourceIds.empty())
        {
            // Without a login, store samples that were never downloaded are not shown.
            const auto sql = userLoggedIn
                ? "SELECT tag_id, COUNT(*) FROM file_tags WHERE source_id IN (" + placeholders (sourceIds.size()) + ") GROUP BY tag_id"
                : "SELECT ft.tag_id, COUNT(*) FROM file_tags AS ft JOIN files AS f ON f.id = ft.file_id WHERE ft.source_id IN ("
                      + placeholders (sourceIds.size()) + ") AND f.status IS NOT " + juce::String ((int) DownloadStatus::remote)
                      + " GROUP BY ft.tag_id";

            auto writer = getDatabase();
            SQLite::Statement query (writer.database(), text (sql));

            for (size_t i = 0; i < sourceIds.size(); ++i)
                query.bind ((int) i + 1, sourceIds[i]);

            while (query.executeStep())
                if (auto tag = tagsModel->getTagById (intOf (query.getColumn (0))))
                    tag->setCount (intOf (query.getColumn (1)));
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get tag counts " + juce::String (e.what()));
    }

    tagsModel->getRoot()->sendChangeMessage();
    tagsModel->getRoot()->sendTreeStructureChangeMessage();
}

bool LocalDataService::removeTagFromFile (int fileId, int tagId)
{
    try
    {
        auto writer = getDatabase();
        auto& remove = writer.statement (StatementId::deleteFileTag);
        remove.bind (1, fileId);
        remove.bind (2, tagId);
        const auto deleted = remove.exec();

        tagsModel->removeFileTag (fileId, tagId);

        // Counts change only for a row that was really there.
        if (deleted == 0)
            return tagsModel->addTagCount (tagId, 0);

        addToUseCount (tagId, -deleted);
        return tagsModel->addTagCount (tagId, -deleted);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception remove tag from file : " + juce::String (e.what()));
        return false;
    }
}

bool LocalDataService::retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId)
{
    const auto root = source.getRoot();
    const auto folder = file.getParentDirectory();
    const auto relativeFolder = folder == root ? juce::String (".") : folder.getRelativePathFrom (root);
    const auto exists = file.existsAsFile();
    const auto size = exists ? file.getSize() : (juce::int64) 0;
    const auto created = exists ? file.getCreationTime().toMilliseconds() : (juce::int64) 0;

    // Store tags alone don't make a file tagged: it keeps its Untagged row then.
    const auto hasRealTag = std::any_of (tags.begin(), tags.end(),
                                         [] (const TagNode::Ptr& t) { return t != nullptr && t->getId() > 0 && ! t->isStoreTag(); });

    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "retagFile");
        int untaggedRemoved = 0;

        if (hasRealTag)
        {
            auto& removeUntagged = writer.statement (StatementId::deleteFileTag);
            removeUntagged.bind (1, fileId);
            removeUntagged.bind (2, TagNode::untaggedId);
            untaggedRemoved = removeUntagged.exec();
        }

        for (auto& tag : tags)
        {
            if (tag == nullptr)
                continue;

            if (untaggedRemoved == 0)
            {
                auto& remove = writer.statement (StatementId::deleteFileTag);
                remove.bind (1, fileId);
                remove.bind (2, tag->getId());
                remove.exec();
            }

            auto& insert = writer.statement (StatementId::insertFileTag);
            insert.bind (":FILEID", fileId);
            insert.bind (":TAGID", tag->getId());
            insert.bind (":FILEPATH", text (relativeFolder));
            insert.bind (":FILENAME", text (file.getFileName()));
            insert.bind (":SOURCEID", source.getId());
            insert.bind (":LENGTH", -1);
            insert.bind (":LOOP", 0);
            insert.bind (":TAGHASH", (int64_t) stringHash (tag->getName()));
            insert.bind (":FOLDER", text (folder.getFullPathName()));
            insert.bind (":FILESIZE", (int64_t) size);
            insert.bind (":DATEADDED", (int64_t) created);
            insert.exec();
        }

        transaction.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception replacing tags for file " + file.getFullPathName() + " " + juce::String (e.what()));
        return false;
    }
}

int LocalDataService::addTagToFiles (const std::set<int>& fileIds, int tagId)
{
    if (fileIds.empty())
        return 0;

    for (auto fileId : fileIds)
        tagsModel->appendFileTagIfMissing (fileId, tagId);

    const auto tag = tagsModel->getTagById (tagId);
    const auto isStoreTag = tag != nullptr && tag->isStoreTag();
    const auto ids = juce::String (tagFileIdsTable);

    auto writer = getDatabase();
    auto& db = writer.database();
    TagSavepoint transaction (*this, "addTagToFiles");
    fillFileIdTable (db, fileIds);

    int converted = 0;

    // A store tag never counts as a tag of its own: the Untagged row stays.
    if (! isStoreTag)
    {
        SQLite::Statement convert (db, text ("UPDATE file_tags SET tag_id = ?1, tag_hash = (SELECT tag_hash FROM tags WHERE id = ?1) "
                                             "WHERE tag_id = 0 AND file_id IN (SELECT id FROM " + ids + ") "
                                             "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND o.tag_id = ?1)"));
        convert.bind (1, tagId);
        converted = convert.exec();
    }

    SQLite::Statement insert (db, text ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) "
                                        "SELECT r.file_id, ?1, r.file_path, r.file_name, r.source_id, r.length, r.loop, (SELECT tag_hash FROM tags WHERE id = ?1), r.folder_id, r.filesize, r.date_added "
                                        "FROM file_tags AS r WHERE r.id IN (SELECT MIN(id) FROM file_tags WHERE file_id IN (SELECT id FROM " + ids + ") GROUP BY file_id) "
                                        "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = r.file_id AND o.tag_id = ?1)"));
    insert.bind (1, tagId);
    const auto inserted = insert.exec();

    addToUseCount (tagId, converted + inserted);
    addToUseCount (TagNode::untaggedId, -converted);
    transaction.commit();

    tagsModel->applyTagCountChanges ({ { TagNode::untaggedId, -converted }, { tagId, converted + inserted } });
    return converted + inserted;
}

void LocalDataService::removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag)
{
    if (fileIds.empty() || tag == nullptr)
        return;

    const auto tagId = tag->getId();

    for (auto fileId : fileIds)
        tagsModel->removeFileTag (fileId, tagId);

    const auto ids = juce::String (tagFileIdsTable);

    auto writer = getDatabase();
    auto& db = writer.database();
    TagSavepoint transaction (*this, "removeTagFromFiles");
    fillFileIdTable (db, fileIds);

    // A file left without a real tag (genres, labels and stores don't count)
    // keeps its row as the Untagged row instead of losing it.
    SQLite::Statement convert (db, text ("UPDATE file_tags SET tag_id = 0, tag_hash = ?2 "
                                         "WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ") "
                                         "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND (o.tag_id = 0 "
                                         "OR (o.tag_id <> ?1 AND o.tag_id IN (SELECT id FROM tags WHERE id > 0 AND IFNULL(type, 0) NOT IN ("
                                         + notRealTagTypes() + ")))))"));
    convert.bind (1, tagId);
    convert.bind (2, (int64_t) stringHash (untaggedTagName));
    const auto untagged = convert.exec();

    SQLite::Statement remove (db, text ("DELETE FROM file_tags WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ")"));
    remove.bind (1, tagId);
    const auto deleted = remove.exec();

    addToUseCount (tagId, -(untagged + deleted));
    addToUseCount (TagNode::untaggedId, untagged);
    transaction.commit();

    tagsModel->applyTagCountChanges ({ { tagId, -(untagged + deleted) }, { TagNode::untaggedId, untagged } });
}

void LocalDataService::refreshUntaggedCount()
{
    try
    {
        auto writer = getDatabase();
        writer.statement (StatementId::recountUntaggedUse).exec();
        auto& untaggedCount = writer.statement (StatementId::selectUntaggedUseCount);

        if (untaggedCount.executeStep())
            if (auto untaggedTag = tagsModel->getTagById (TagNode::untaggedId))
                untaggedTag->setCount (intOf (untaggedCount.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't count untagged files " + juce::String (e.what()));
    }
}

TagNode::Ptr LocalDataService::createUserTag (const juce::String& name, TagNode::TagType type, bool applyToExisting,
                                              ThreadWithModal::Overlay* modals)
{
    log ("LocalDataService:: Creating user tag " + name);

    // Storing a tag replaces any row of the same name or hash: a taken name
    // would wipe out the live tag that has it.
    try
    {
        auto writer = getDatabase();
        SQLite::Statement taken (writer.database(), "SELECT count(*) FROM tags WHERE deleted = 0 AND (name = ? OR tag_hash = ?)");
        taken.bind (1, text (name));
        taken.bind (2, (int64_t) stringHash (name));

        if (name.isEmpty() || tagsModel->getTagByHash (stringHash (name)) != nullptr || (taken.executeStep() && taken.getColumn (0).getInt() > 0))
        {
            log ("LocalDataService:: Couldn't create user tag, the name is taken: " + name);
            return {};
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception creating user tag " + juce::String (e.what()));
        return {};
    }

    std::vector<int> matches;

    if (applyToExisting)
    {
        TagExistingJob::CandidateFiles candidates;

        try
        {
            auto writer = getDatabase();
            auto& query = writer.statement (StatementId::selectFilesWithSourcePath);

            while (query.executeStep())
            {
                const auto folder = textOf (query.getColumn (2));
                candidates[intOf (query.getColumn (0))] = { textOf (query.getColumn (1)),
                                                            folder == "." ? textOf (query.getColumn (3)) : folder };
            }
        }
        catch (const std::exception& e)
        {
            log ("LocalDataService:: Exception creating user tag " + juce::String (e.what()));
            return {};
        }

        // Matching runs before the tag exists anywhere, with no writer lock and no
        // transaction held: the job keeps the message loop going, and other
        // writers and taggers must get through without meeting a half-made tag.
        const TagNode probe (name, TagNode::notStoredId, nullptr);
        TagExistingJob job (modals);
        matches = job.applyTag (probe, candidates);

        // Cancelled: nothing of the tag was made, so nothing is left behind.
        if (matches.size() == 1 && matches.front() == TagExistingJob::cancelledResult)
            return {};
    }

    auto tag = tagsModel->createUserTag (name, type);

    int count = 0;

    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "createUserTag");

        // A deleted tag of the same name makes way for the new one, rows and all.
        for (auto* table : { "tag_names", "tag_excludes" })
        {
            SQLite::Statement purge (writer.database(), text ("DELETE FROM " + juce::String (table) + " WHERE tag_id IN "
                                                              "(SELECT id FROM tags WHERE deleted = 1 AND (name = ? OR tag_hash = ?))"));
            purge.bind (1, text (name));
            purge.bind (2, (int64_t) stringHash (name));
            purge.exec();
        }

        writeTag (*tag);

        if (applyToExisting)
        {
            const auto hash = stringHash (tag->getName());

            for (auto fileId : matches)
            {
                auto& insert = writer.statement (StatementId::insertFileTagForFile);
                insert.bind (1, tag->getId());
                insert.bind (2, (int64_t) hash);
                insert.bind (3, fileId);

                // A file removed while the job ran has no row to copy.
                if (insert.exec() == 0)
                    continue;

                ++count;
                tagsModel->appendFileTagIfMissing (fileId, tag->getId());
                removeTagFromFile (fileId, TagNode::untaggedId);
            }

            log ("LocalDataService:: Tag Count " + juce::String (count));
            addToUseCount (tag->getId(), count);
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception creating user tag " + juce::String (e.what()));
        tagsModel->removeTag (tag);
        return {};
    }

    refreshUntaggedCount();

    tagsModel->addTagCount (tag->getId(), count);

    if (applyToExisting && modals != nullptr)
        modals->show (TRANS ("Finished applying new tag"),
                      TRANS ("Tag applied to {COUNT} files.").replace ("{COUNT}", juce::String (count)),
                      okButtonFlag, true, {}, {}, ThreadWithModal::overlayWidth, ThreadWithModal::overlayMinHeight);

    return tag;
}

std::vector<int> LocalDataService::getFilesOnlyTaggedWith (int tagId)
{
    // Untagged and store rows don't count; one bound value per listed id.
    std::vector<int> ignoredIds { TagNode::untaggedId };

    for (auto& tag : tagsModel->getAllTags())
        if (tag->isStoreTag() && tag->getId() > 0)
            ignoredIds.push_back (tag->getId());

    std::vector<int> fileIds;

    try
    {
        auto writer = getDatabase();
        SQLite::Statement query (writer.database(),
                                 text ("SELECT file_id FROM (SELECT file_id, tag_id, COUNT(*) AS c FROM file_tags WHERE tag_id NOT IN ("
                                       + placeholders (ignoredIds.size()) + ") GROUP BY file_id) WHERE c = 1 AND tag_id = ?"));
        int index = 1;

        for (auto id : ignoredIds)
            query.bind (index++, id);

        query.bind (index, tagId);

        while (query.executeStep())
            fileIds.push_back (intOf (query.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get files only tagged with " + juce::String (tagId) + ": " + juce::String (e.what()));
    }

    return fileIds;
}

void LocalDataService::addUntaggedRow (int fileId)
{
    try
    {
        auto writer = getDatabase();
        auto& insert = writer.statement (StatementId::insertFileTagForFile);
        insert.bind (1, TagNode::untaggedId);
        insert.bind (2, (int64_t) stringHash (untaggedTagName));
        insert.bind (3, fileId);
        insert.exec();
        tagsModel->appendFileTagIfMissing (fileId, TagNode::untaggedId);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Adding NoTag exception: " + juce::String (e.what()));
    }
}

void LocalDataService::deleteTag (int tagId)
{
    if (tagId < 1)
        return;

    const auto onlyThisTag = getFilesOnlyTaggedWith (tagId);

    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "deleteTag");

        for (auto id : { StatementId::deleteFileTagsOfTag, StatementId::markTagDeleted, StatementId::markTagNamesDeleted })
        {
            auto& statement = writer.statement (id);
            statement.bind (1, tagId);
            statement.exec();
        }

        auto& markExcludes = writer.statement (StatementId::markTagExcludesDeleted);
        markExcludes.bind (":ID", tagId);
        markExcludes.exec();

        for (auto fileId : onlyThisTag)
        {
            // Other entries of the file (a store tag) stay; only this tag goes.
            tagsModel->removeFileTag (fileId, tagId);
            addUntaggedRow (fileId);
        }

        writer.statement (StatementId::recountUntaggedUse).exec();
        auto& untaggedCount = writer.statement (StatementId::selectUntaggedUseCount);
        const auto count = untaggedCount.executeStep() ? intOf (untaggedCount.getColumn (0)) : 0;
        untaggedCount.reset();
        transaction.commit();

        if (auto untaggedTag = tagsModel->getTagById (TagNode::untaggedId))
            untaggedTag->setCount (count);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Delete tag exception: " + juce::String (e.what()));
    }
}

void LocalDataService::deleteTagName (const juce::String& name)
{
    try
    {
        auto writer = getDatabase();
        auto& remove = writer.statement (StatementId::deleteTagNameByName);
        remove.bind (":NAME", text (name));
        remove.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception deleting tag name " + juce::String (e.what()));
    }
}

void LocalDataService::setTagParents (const std::vector<TagNode::Ptr>& tags, int parentId)
{
    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "setTagParents");

        for (auto& tag : tags)
        {
            auto& update = writer.statement (StatementId::updateTagParent);
            update.bind (1, parentId);
            update.bind (2, tag->getId());
            update.exec();
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: " + juce::String (e.what()));
    }
}

std::vector<int> LocalDataService::getUserTagIds()
{
    std::vector<int> ids;

    try
    {
        auto writer = getDatabase();
        auto& query = writer.statement (StatementId::selectUserTagIds);

        while (query.executeStep())
            ids.push_back (intOf (query.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get user tags from DB " + juce::String (e.what()));
    }

    return ids;
}

void LocalDataService::eraseDeletedUserTags()
{
    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "eraseDeletedUserTags");
        writer.statement (StatementId::purgeDeletedUserTags).exec();
        writer.statement (StatementId::purgeDeletedUserTagNames).exec();
        writer.database().exec (text ("DELETE FROM tag_excludes WHERE deleted = 1 AND tag_id >= " + juce::String (firstUserTagId)));
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Problem erasing user tags : " + juce::String (e.what()));
    }
}

void LocalDataService::restoreDeletedUserTags()
{
    struct DeletedTag
    {
        int id, parentId, count;
        juce::String name;
        TagNode::TagType type;
        juce::int64 hash;
    };

    std::vector<DeletedTag> deleted;
    std::vector<std::pair<int, juce::String>> names, excludes;
    const auto userRange = "tag_id >= " + juce::String (firstUserTagId);

    try
    {
        auto writer = getDatabase();
        auto& db = writer.database();
        TagSavepoint transaction (*this, "restoreDeletedUserTags");

        auto& query = writer.statement (StatementId::selectDeletedUserTags);

        while (query.executeStep())
            deleted.push_back ({ intOf (query.getColumn (0)), intOf (query.getColumn (2)), intOf (query.getColumn (3)),
                                 textOf (query.getColumn (1)), tagTypeOf (query.getColumn (6)), query.getColumn (5).getInt64() });

        // The names and excludes the tags had come back with them.
        SQLite::Statement nameQuery (db, text ("SELECT tag_id, name FROM tag_names WHERE deleted = 1 AND " + userRange));

        while (nameQuery.executeStep())
            names.emplace_back (intOf (nameQuery.getColumn (0)), textOf (nameQuery.getColumn (1)));

        SQLite::Statement excludeQuery (db, text ("SELECT tag_id, exclude FROM tag_excludes WHERE deleted = 1 AND " + userRange));

        while (excludeQuery.executeStep())
            excludes.emplace_back (intOf (excludeQuery.getColumn (0)), textOf (excludeQuery.getColumn (1)));

        writer.statement (StatementId::restoreUserTags).exec();
        db.exec (text ("UPDATE tag_names SET deleted = 0 WHERE " + userRange));
        db.exec (text ("UPDATE tag_excludes SET deleted = 0 WHERE " + userRange));

        // A tag whose parent is gone for good comes back under the root.
        std::set<int> knownIds;

        for (auto& tag : deleted)
            knownIds.insert (tag.id);

        for (auto& tag : deleted)
        {
            if (tag.parentId == TagNode::notStoredId || knownIds.count (tag.parentId) > 0 || tagsModel->getTagById (tag.parentId) != nullptr)
                continue;

            tag.parentId = TagNode::notStoredId;
            auto& update = writer.statement (StatementId::updateTagParent);
            update.bind (1, tag.parentId);
            update.bind (2, tag.id);
            update.exec();
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Problem restoring user tags : " + juce::String (e.what()));
        return;
    }

    std::set<int> restored;

    for (auto& tag : deleted)
        if (tagsModel->getTagById (tag.id) == nullptr
            && tagsModel->createTag (tag.id, tag.name, tag.parentId, tag.count, tag.type, tag.hash) != nullptr)
            restored.insert (tag.id);

    for (auto& [id, name] : names)
        if (restored.count (id) > 0)
            tagsModel->addTagName (id, name);

    for (auto& [id, exclude] : excludes)
        if (restored.count (id) > 0)
            tagsModel->addTagExclude (id, exclude);

    tagsModel->sortTags();
    tagsModel->registerKeywords();
}

void LocalDataService::resetFactoryTags()
{
    const auto tags = tagsModel->loadTagTree();

    try
    {
        auto writer = getDatabase();
        auto& db = writer.database();
        TagSavepoint transaction (*this, "resetFactoryTags");

        log ("LocalDataService:: Deleting factory tags from database");

        for (auto id : { StatementId::deleteFactoryTags, StatementId::deleteFactoryTagNames, StatementId::deleteFactoryTagExcludes })
            writer.statement (id).exec();

        log ("LocalDataService:: Saving tags to database");

        for (auto& tag : tags)
            saveTag (*tag);

        log ("LocalDataService:: Fixing file tags in database");
        db.exec (text ("UPDATE file_tags SET tag_id = tag_id + " + juce::String (shiftedFileTagIdOffset)));
        writer.statement (StatementId::relinkFileTagsByHash).exec();

        // Rows whose tag left the dictionary point at no tag; a file left with
        // nothing but such rows (or store rows) gets its Untagged row back.
        SQLite::Statement orphans (db, text ("SELECT f.id FROM files AS f WHERE NOT EXISTS (SELECT 1 FROM file_tags AS ft JOIN tags AS t "
                                             "ON t.id = ft.tag_id WHERE ft.file_id = f.id AND IFNULL(t.type, 0) <> "
                                             + juce::String (storeTagType) + ")"));
        std::vector<int> untagged;

        while (orphans.executeStep())
            untagged.push_back (intOf (orphans.getColumn (0)));

        orphans.reset();

        for (auto fileId : untagged)
            addUntaggedRow (fileId);

        transaction.commit();

        log ("LocalDataService:: Updating tag counts in database");
        writer.statement (StatementId::recountAllTagUse).exec();

        // The rows now carry the ids of the rebuilt tree.
        tagsModel->clearFileTagMap();
        loadFileTagMap();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Problem restoring factory tags : " + juce::String (e.what()));
    }
}

//==============================================================================

void LocalDataService::log (const juce::String& text) const
{
    mainLog->log (text);
}

} // namespace vexa
