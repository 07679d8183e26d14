#include "database/LocalDataService.h"

#include "database/LocalSearchService.h"
#include "database/MigrationService.h"
#include "database/SavedSearchModel.h"
#include "state/LibraryState.h"
#include "ui/shell/MainLog.h"

#include <VexaBinaryData.h>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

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

    // A migration's factory-tag reset (isFactoryTagResetPending) is run here by
    // the tag storage once it is in place.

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
// Saved searches: the table first, then the model, so the model never shows a
// change that failed to be stored.

void LocalDataService::loadSavedSearches()
{
    auto writer = getDatabase();

    try
    {
        auto& statement = writer.statement (StatementId::selectSavedSearches);
        savedSearches->clear();

        while (statement.executeStep())
        {
            savedSearches->addSearch (statement.getColumn ("id").getInt(),
                                      juce::String::fromUTF8 (statement.getColumn ("name").getText()),
                                      juce::String::fromUTF8 (statement.getColumn ("search_state_xml").getText()),
                                      juce::String::fromUTF8 (statement.getColumn ("location_state_xml").getText()));
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception reading saved searches " + juce::String (e.what()));
    }
}

void LocalDataService::addSavedSearch (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml)
{
    auto writer = getDatabase();

    try
    {
        auto& statement = writer.statement (StatementId::insertSavedSearch);
        statement.bind (":NAME", name.toStdString());
        statement.bind (":SEARCHXML", searchXml.toStdString());
        statement.bind (":LOCATIONXML", locationXml.toStdString());
        statement.exec();

        savedSearches->addSearch ((int) writer.database().getLastInsertRowid(), name, searchXml, locationXml);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception writing saved search " + juce::String (e.what()));
    }
}

void LocalDataService::updateSavedSearch (const SavedSearchEntry& entry)
{
    auto writer = getDatabase();

    try
    {
        auto& statement = writer.statement (StatementId::updateSavedSearch);
        statement.bind (":ID", entry.id);
        statement.bind (":NAME", entry.name.toStdString());
        statement.bind (":SEARCHXML", entry.searchStateXml.toStdString());
        statement.bind (":LOCATIONXML", entry.locationStateXml.toStdString());
        statement.exec();

        savedSearches->updateSearch (entry);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception replacing saved search " + juce::String (e.what()));
    }
}

void LocalDataService::deleteSavedSearch (int id)
{
    auto writer = getDatabase();

    try
    {
        auto& statement = writer.statement (StatementId::deleteSavedSearch);
        statement.bind (":ID", id);
        statement.exec();

        savedSearches->removeSearch (id);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception deleting saved search " + juce::String (e.what()));
    }
}

//==============================================================================
// The id tables of large multi-selections: ordinary tables, so the search
// connections see them. Only a program-made "temp_" name is ever written into
// the SQL.

namespace
{
    juce::String quotedSelectionTable (const juce::String& tableName)
    {
        if (! LocalSearchService::isSelectionTableName (tableName))
            throw std::invalid_argument ("not a selection table name: " + tableName.toStdString());

        return "`" + tableName + "`";
    }

    // A savepoint, so the write is atomic inside or outside a caller's transaction.
    class SelectionTableWrite
    {
    public:
        explicit SelectionTableWrite (LocalDataService& serviceToUse) : service (serviceToUse) { service.savepoint (name); }

        ~SelectionTableWrite()
        {
            if (committed)
                return;

            try { service.rollbackToSavepoint (name); }
            catch (const std::exception&) {}
        }

        void commit()
        {
            service.releaseSavepoint (name);
            committed = true;
        }

    private:
        static constexpr const char* name = "selectionTable";
        LocalDataService& service;
        bool committed = false;
    };

    void createSelectionTable (SQLite::Database& database, const juce::String& quotedName)
    {
        database.exec (("CREATE TABLE IF NOT EXISTS " + quotedName + " (`id` INTEGER, PRIMARY KEY(`id`))").toStdString());
        database.exec (("DELETE FROM " + quotedName).toStdString());
    }
}

bool LocalDataService::removeTempTableId (const juce::String& tableName, int fileId)
{
    auto writer = getDatabase();

    try
    {
        SQLite::Statement statement (writer.database(), ("DELETE FROM " + quotedSelectionTable (tableName) + " WHERE id = ?").toStdString());
        statement.bind (1, fileId);
        return statement.exec() == 1;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception removing ID from temporary table " + juce::String (e.what()));
        return false;
    }
}

bool LocalDataService::writeTempIdTable (const juce::String& tableName, const std::set<int>& ids)
{
    auto writer = getDatabase();

    try
    {
        const auto name = quotedSelectionTable (tableName);
        SelectionTableWrite write (*this);
        createSelectionTable (writer.database(), name);

        SQLite::Statement insert (writer.database(), ("INSERT INTO " + name + " (id) VALUES (?)").toStdString());

        for (auto id : ids)
        {
            insert.reset();
            insert.bind (1, id);
            insert.exec();
        }

        write.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception writing selection IDs to temporary table " + juce::String (e.what()));
        return false;
    }
}

bool LocalDataService::fillTempTableFromQuery (const juce::String& tableName, const SearchQuery& query)
{
    auto writer = getDatabase();

    try
    {
        const auto name = quotedSelectionTable (tableName);
        const auto idQuery = LocalSearchService::buildIdQuery (query, -1, -1);

        SelectionTableWrite write (*this);
        createSelectionTable (writer.database(), name);

        SQLite::Statement insert (writer.database(), ("INSERT INTO " + name + " " + idQuery.getText()).toStdString());
        idQuery.bindTo (insert);
        insert.exec();

        write.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception creating temporary table from query " + juce::String (e.what()));
        return false;
    }
}

juce::Array<juce::File> LocalDataService::getFilePathsForIds (const std::set<int>& ids)
{
    auto writer = getDatabase();

    juce::StringArray idTexts;
    for (auto id : ids)
        idTexts.add (juce::String (id));

    SQLite::Statement statement (writer.database(),
        ("SELECT source_id, path, name FROM files WHERE id IN (" + idTexts.joinIntoString (",") + ") ORDER BY name LIMIT "
         + juce::String (maxSelectedFilePaths)).toStdString());

    juce::SharedResourcePointer<LibraryState> libraryState;
    juce::Array<juce::File> paths;

    while (statement.executeStep())
        paths.add (libraryState->getSourceFile (statement.getColumn (0).getInt(),
                                                juce::String::fromUTF8 (statement.getColumn (1).getText()),
                                                juce::String::fromUTF8 (statement.getColumn (2).getText())));

    return paths;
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

void LocalDataService::log (const juce::String& text) const
{
    mainLog->log (text);
}

} // namespace vexa
