#include "database/LocalDataService.h"

#include "database/LocalSearchService.h"
#include "database/MigrationService.h"
#include "database/SavedSearchModel.h"
#include "state/StringHash.h"
#include "database/TagExistingJob.h"
#include "state/TagsModel.h"
#include "database/PackContentsItem.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/FavouritesModel.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SampleFile.h"
#include "state/SourceStatus.h"
#include "platform/MainLog.h"

#include <VexaBinaryData.h>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

namespace vexa
{

namespace
{
    std::string sqlText (const juce::String& text)
    {
        return text.toStdString();
    }

    juce::String textOf (const SQLite::Column& column)
    {
        return column.isNull() ? juce::String() : juce::String::fromUTF8 (column.getText());
    }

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

    // The dictionary's tree is numbered from an empty model; the tables are
    // loaded into a fresh one afterwards.
    if (isFactoryTagResetPending())
    {
        tagsModel->resetTree();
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
    prepareRange (StatementId::updateFileAnalysis, StatementId::upsertAnalysisSampleMeta);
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
// Library items: favourites, recent files, file properties, user products,
// per-sample settings and library files

namespace
{
    constexpr int idBatchSize = 500;
    constexpr int constraintViolation = SQLITE_CONSTRAINT;
    constexpr const char* rootRelativePath = ".";

    // "?,?,...,?" for a batch of bound ids.
    juce::String placeholders (size_t count)
    {
        juce::String result;
        result.preallocateBytes (count * 2);

        for (size_t i = 0; i < count; ++i)
            result << (i == 0 ? "?" : ",?");

        return result;
    }

    // Runs the statement made by makeSql (the placeholders of one batch) for
    // every batch of ids, binding the leading values first.
    template <typename BindLeading>
    void forEachIdBatch (SQLite::Database& db, const std::set<int>& ids,
                         const std::function<juce::String (const juce::String&)>& makeSql,
                         BindLeading&& bindLeading)
    {
        std::vector<int> batch;
        batch.reserve ((size_t) idBatchSize);

        auto run = [&]
        {
            SQLite::Statement statement (db, sqlText (makeSql (placeholders (batch.size()))));
            int index = bindLeading (statement);

            for (auto id : batch)
                statement.bind (++index, id);

            statement.exec();
            batch.clear();
        };

        for (auto id : ids)
        {
            batch.push_back (id);

            if ((int) batch.size() == idBatchSize)
                run();
        }

        if (! batch.empty())
            run();
    }

    // Runs the work inside a savepoint: a transaction of its own, or a nested
    // part of the caller's. On an error everything it wrote is undone and the
    // error passes on.
    template <typename Work>
    void atomically (LocalDataService& service, const juce::String& name, Work&& work)
    {
        service.savepoint (name);

        try
        {
            work();
            service.releaseSavepoint (name);
        }
        catch (...)
        {
            try
            {
                service.rollbackToSavepoint (name);
            }
            catch (const std::exception&)
            {
            }

            throw;
        }
    }

    // The folder relative to the root in the stored form: "." for the root
    // itself. Empty when the folder does not lie at or below the root.
    juce::String pathBelowRoot (const juce::File& folder, const juce::File& root)
    {
        if (folder == root)
            return rootRelativePath;

        if (! folder.isAChildOf (root))
            return {};

        return folder.getRelativePathFrom (root);
    }

    bool isRealTag (const TagNode::Ptr& tag)
    {
        return tag != nullptr && tag->getType() != TagNode::storeTag;
    }
}

//==============================================================================
void LocalDataService::loadFavourites()
{
    auto& model = *favouritesModel;
    model.clear();
    bool anyAdded = false;

    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::selectFavourites);

        while (statement.executeStep())
        {
            model.add (statement.getColumn (0).getInt(), false);
            anyAdded = true;
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Error getting all favourites " + juce::String (e.what()));
    }

    // One broadcast that tells every item to look again: the last added id
    // alone would leave the stars of all other reloaded files stale.
    if (anyAdded)
        model.remove (FavouritesModel::anyFileChanged, true);
}

void LocalDataService::setFavourite (bool add, int fileId)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (add ? StatementId::replaceFavourite : StatementId::deleteFavourite);
        statement.bind (1, fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Error setting favourite " + juce::String (e.what()));
    }
}

void LocalDataService::setFavourites (const std::set<int>& fileIds, bool add)
{
    try
    {
        auto writer = getDatabase();

        atomically (*this, "setFavourites", [&]
        {
            for (auto id : fileIds)
            {
                auto& statement = writer.statement (add ? StatementId::replaceFavourite : StatementId::deleteFavourite);
                statement.bind (1, id);
                statement.exec();
            }
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Error setting favourites " + juce::String (e.what()));
    }
}

void LocalDataService::clearFavourites()
{
    try
    {
        auto writer = getDatabase();
        writer.statement (StatementId::deleteAllFavourites).exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Error clearing favourites " + juce::String (e.what()));
    }
}

void LocalDataService::setFileSelectedTime (int fileId)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateFileSelectedTime);
        statement.bind (":TIME", (int64_t) juce::Time::currentTimeMillis());
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating file selection_time " + juce::String (e.what()));
    }
}

void LocalDataService::setFileInfo (int fileId, const juce::String& property, const juce::String& value)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::replaceFileInfo);
        statement.bind (1, fileId);
        statement.bind (2, sqlText (property));
        statement.bind (3, sqlText (value));
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception setting sample property " + juce::String (e.what()));
    }
}

std::map<juce::String, juce::String> LocalDataService::getFileInfo (int fileId)
{
    std::map<juce::String, juce::String> properties;

    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::selectFileInfo);
        statement.bind (1, fileId);

        while (statement.executeStep())
            properties.emplace (textOf (statement.getColumn (1)), textOf (statement.getColumn (2)));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception getting sample properties " + juce::String (e.what()));
    }

    return properties;
}

std::map<juce::String, std::vector<juce::int64>> LocalDataService::getUserProductMap()
{
    std::map<juce::String, std::vector<juce::int64>> products;

    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::selectUserProducts);

        while (statement.executeStep())
            products[textOf (statement.getColumn (0))].push_back ((juce::int64) statement.getColumn (1).getInt64());
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception getting user product map " + juce::String (e.what()));
    }

    return products;
}

//==============================================================================
void LocalDataService::setTempo (int fileId, double tempo)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateSampleTempo);
        statement.bind (1, tempo);
        statement.bind (2, fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating sample_meta BPM " + juce::String (e.what()));
    }
}

void LocalDataService::setKey (int fileId, int key)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateSampleKey);
        statement.bind (":KEY", key);
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating sample_meta key " + juce::String (e.what()));
    }
}

void LocalDataService::setGain (int fileId, double gain)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateSampleGain);
        statement.bind (":GAIN", gain);
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating sample_meta Gain " + juce::String (e.what()));
    }
}

void LocalDataService::setFades (int fileId, double fadeIn, double fadeOut)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateSampleFades);
        statement.bind (":FADEIN", fadeIn);
        statement.bind (":FADEOUT", fadeOut);
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating sample_meta Fades " + juce::String (e.what()));
    }
}

void LocalDataService::setFilters (int fileId, bool useFilters,
                                   double lowPassCutoff, double lowPassResonance, bool lowPassSlope,
                                   double highPassCutoff, double highPassResonance, bool highPassSlope)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateSampleFilters);
        statement.bind (":USEFILTERS", useFilters ? 1 : 0);
        statement.bind (":LPCUTOFF", lowPassCutoff);
        statement.bind (":LPRESONANCE", lowPassResonance);
        statement.bind (":LPSLOPE", lowPassSlope ? 1 : 0);
        statement.bind (":HPCUTOFF", highPassCutoff);
        statement.bind (":HPRESONANCE", highPassResonance);
        statement.bind (":HPSLOPE", highPassSlope ? 1 : 0);
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating sample_meta Filters " + juce::String (e.what()));
    }
}

void LocalDataService::setLoop (int fileId, bool loop)
{
    try
    {
        auto writer = getDatabase();

        atomically (*this, "setLoop", [&]
        {
            for (auto id : { StatementId::updateSampleLoop, StatementId::updateFileTagsLoop, StatementId::updateFileLoop })
            {
                auto& statement = writer.statement (id);
                statement.bind (1, loop ? 1 : 0);
                statement.bind (2, fileId);
                statement.exec();
            }
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating file loop " + juce::String (e.what()));
    }
}

void LocalDataService::writeSampleMeta (int fileId, double tempo, int key, double length, bool loop,
                                        double lowPassCutoff, double lowPassResonance,
                                        double highPassCutoff, double highPassResonance,
                                        double fadeIn, double fadeOut, double gain, double peakLevel)
{
    try
    {
        auto writer = getDatabase();

        // The row carries the loop flag too, so the file and its tag rows take
        // the same value in the same step.
        atomically (*this, "writeSampleMeta", [&]
        {
            auto& statement = writer.statement (StatementId::replaceSampleMeta);
            statement.bind (":ID", fileId);
            statement.bind (":BPM", tempo);
            statement.bind (":KEY", key);
            statement.bind (":LENGTH", length);
            statement.bind (":LOOP", loop ? 1 : 0);
            statement.bind (":USEFILTERS", 0);
            statement.bind (":LPCUTOFF", lowPassCutoff);
            statement.bind (":LPRESONANCE", lowPassResonance);
            statement.bind (":LPSLOPE", 0);
            statement.bind (":HPCUTOFF", highPassCutoff);
            statement.bind (":HPRESONANCE", highPassResonance);
            statement.bind (":HPSLOPE", 0);
            statement.bind (":FADEIN", fadeIn);
            statement.bind (":FADEOUT", fadeOut);
            statement.bind (":GAIN", gain);
            statement.bind (":PEAKLEVEL", peakLevel);
            statement.exec();

            for (auto id : { StatementId::updateFileTagsLoop, StatementId::updateFileLoop })
            {
                auto& update = writer.statement (id);
                update.bind (1, loop ? 1 : 0);
                update.bind (2, fileId);
                update.exec();
            }
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception inserting sample_meta " + juce::String (e.what()));
    }
}

int LocalDataService::deleteSampleMeta (int fileId)
{
    auto writer = getDatabase();
    auto& statement = writer.statement (StatementId::deleteSampleMeta);
    statement.bind (1, fileId);
    return statement.exec();
}

void LocalDataService::setTempoForFiles (const std::set<int>& fileIds, double tempo)
{
    if (fileIds.empty())
        return;

    try
    {
        auto writer = getDatabase();

        // A file that fails is logged by setTempo and doesn't stop the others.
        atomically (*this, "setTempoForFiles", [&]
        {
            for (auto id : fileIds)
                setTempo (id, tempo);
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Error setting bpm " + juce::String (e.what()));
    }
}

void LocalDataService::setKeyForFiles (const std::set<int>& fileIds, int key)
{
    if (fileIds.empty())
        return;

    try
    {
        auto writer = getDatabase();

        atomically (*this, "setKeyForFiles", [&]
        {
            forEachIdBatch (writer.database(), fileIds,
                            [] (const juce::String& ids) { return "UPDATE sample_meta SET key = ? WHERE id IN (" + ids + ")"; },
                            [key] (SQLite::Statement& s) { s.bind (1, key); return 1; });
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception setting keys " + juce::String (e.what()));
    }
}

void LocalDataService::setLoopForFiles (const std::set<int>& fileIds, bool loop)
{
    if (fileIds.empty())
        return;

    try
    {
        auto writer = getDatabase();
        const int flag = loop ? 1 : 0;
        auto bindFlag = [flag] (SQLite::Statement& s) { s.bind (1, flag); return 1; };

        atomically (*this, "setLoopForFiles", [&]
        {
            forEachIdBatch (writer.database(), fileIds,
                            [] (const juce::String& ids) { return "UPDATE sample_meta SET loop = ? WHERE id IN (" + ids + ")"; },
                            bindFlag);
            forEachIdBatch (writer.database(), fileIds,
                            [] (const juce::String& ids) { return "UPDATE files SET loop = ? WHERE id IN (" + ids + ")"; },
                            bindFlag);
            forEachIdBatch (writer.database(), fileIds,
                            [] (const juce::String& ids) { return "UPDATE file_tags SET loop = ? WHERE file_id IN (" + ids + ")"; },
                            bindFlag);
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception setting loop state " + juce::String (e.what()));
    }
}

void LocalDataService::doubleTempoForFiles (const std::set<int>& fileIds)
{
    if (fileIds.empty())
        return;

    try
    {
        auto writer = getDatabase();

        atomically (*this, "doubleTempoForFiles", [&]
        {
            forEachIdBatch (writer.database(), fileIds,
                            [] (const juce::String& ids) { return "UPDATE sample_meta SET tempo = tempo * 2 WHERE id IN (" + ids + ")"; },
                            [] (SQLite::Statement&) { return 0; });
        });
    }
    catch (const std::exception& e)
    {
        log (e.what());
    }
}

void LocalDataService::halveTempoForFiles (const std::set<int>& fileIds)
{
    if (fileIds.empty())
        return;

    try
    {
        auto writer = getDatabase();

        atomically (*this, "halveTempoForFiles", [&]
        {
            forEachIdBatch (writer.database(), fileIds,
                            [] (const juce::String& ids) { return "UPDATE sample_meta SET tempo = tempo / 2 WHERE id IN (" + ids + ")"; },
                            [] (SQLite::Statement&) { return 0; });
        });
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception halving BPMs " + juce::String (e.what()));
    }
}

//==============================================================================
bool LocalDataService::addLocalFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& matchedTags)
{
    const auto folder = file.getParentDirectory();
    const auto relativePath = pathBelowRoot (folder, source.getRoot());

    if (relativePath.isEmpty())
    {
        log ("LocalDataService:: File not added, it lies outside its library " + juce::String (source.getId()) + ": " + file.getFullPathName());
        return false;
    }

    // Attributes of a file that vanished or can't be read come back as 0.
    const auto name = file.getFileName();
    const auto folderPath = folder.getFullPathName();
    const auto lastWritten = (int64_t) file.getLastModificationTime().toMilliseconds();
    const auto created = (int64_t) file.getCreationTime().toMilliseconds();
    const auto size = (int64_t) file.getSize();

    if (! file.existsAsFile())
        log ("LocalDataService:: File to add is not on disk, stored without times: " + file.getFullPathName());

    std::vector<int> tagIds;
    int fileId = 0;

    try
    {
        auto writer = getDatabase();

        atomically (*this, "addLocalFile", [&]
        {
            auto& insertFile = writer.statement (StatementId::replaceFile);
            insertFile.bind (":HASH", std::string());
            insertFile.bind (":PATH", sqlText (relativePath));
            insertFile.bind (":STATUS", (int) DownloadStatus::local);
            insertFile.bind (":TIMESTAMP", lastWritten);
            insertFile.bind (":SOURCEID", source.getId());
            insertFile.bind (":NAME", sqlText (name));
            insertFile.bind (":LENGTH", -1);
            insertFile.bind (":LOOP", 0);
            insertFile.bind (":FOLDER", sqlText (folderPath));
            insertFile.bind (":FILESIZE", size);
            insertFile.bind (":DATEADDED", created);
            insertFile.exec();

            fileId = (int) writer.database().getLastInsertRowid();

            auto insertTagRow = [&] (int tagId, juce::int64 tagHash)
            {
                auto& insertTag = writer.statement (StatementId::insertFileTag);
                insertTag.bind (":FILEID", fileId);
                insertTag.bind (":TAGID", tagId);
                insertTag.bind (":FILEPATH", sqlText (relativePath));
                insertTag.bind (":FILENAME", sqlText (name));
                insertTag.bind (":SOURCEID", source.getId());
                insertTag.bind (":LENGTH", -1);
                insertTag.bind (":LOOP", 0);
                insertTag.bind (":TAGHASH", (int64_t) tagHash);
                insertTag.bind (":FOLDER", sqlText (folderPath));
                insertTag.bind (":FILESIZE", size);
                insertTag.bind (":DATEADDED", created);
                insertTag.exec();
                tagIds.push_back (tagId);
            };

            for (const auto& tag : matchedTags)
                if (tag != nullptr && std::find (tagIds.begin(), tagIds.end(), tag->getId()) == tagIds.end())
                    insertTagRow (tag->getId(), stringHash (tag->getName()));

            // Store tags say where a file was bought, not what it is.
            if (std::none_of (matchedTags.begin(), matchedTags.end(), isRealTag))
                insertTagRow (TagNode::untaggedId, stringHash (untaggedTagName));
        });

        auto& tags = *tagsModel;
        tags.clearFileTags (fileId);

        for (auto id : tagIds)
            tags.appendFileTag (fileId, id);

        return true;
    }
    catch (const SQLite::Exception& e)
    {
        if (e.getErrorCode() == constraintViolation)
            log ("LocalDataService:: File not added to db because of CONSTRAINT error");
        else
            log ("LocalDataService:: Exception adding tagged file " + juce::String (e.what()));
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception adding tagged file " + juce::String (e.what()));
    }

    return false;
}

int LocalDataService::addPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath)
{
    try
    {
        auto writer = getDatabase();
        int fileId = 0;
        std::vector<int> tagIds;

        atomically (*this, "addPackItem", [&]
        {
            getOrAddFolder (juce::File (folderPath), sourceId);

            const auto now = (int64_t) juce::Time::currentTimeMillis();
            const auto lengthValue = item.length;
            const int loopValue = item.loop ? 1 : 0;

            auto& insertFile = writer.statement (StatementId::replaceFile);
            insertFile.bind (":HASH", sqlText (juce::String ((juce::uint64) item.hash)));
            insertFile.bind (":PATH", sqlText (item.relativePath));
            insertFile.bind (":STATUS", (int) DownloadStatus::remote);
            insertFile.bind (":TIMESTAMP", now);
            insertFile.bind (":SOURCEID", sourceId);
            insertFile.bind (":NAME", sqlText (item.name));
            insertFile.bind (":LENGTH", lengthValue);
            insertFile.bind (":LOOP", loopValue);
            insertFile.bind (":FOLDER", sqlText (folderPath));
            insertFile.bind (":FILESIZE", (int64_t) item.fileSize);
            insertFile.bind (":DATEADDED", now);
            insertFile.bind (":DOWNLOADURL", sqlText (item.downloadLink));
            insertFile.bind (":PREVIEWURL", sqlText (item.previewLink));
            insertFile.exec();

            fileId = (int) writer.database().getLastInsertRowid();

            auto insertTagRow = [&] (int tagId, juce::int64 tagHash)
            {
                auto& insertTag = writer.statement (StatementId::insertFileTag);
                insertTag.bind (":FILEID", fileId);
                insertTag.bind (":TAGID", tagId);
                insertTag.bind (":FILEPATH", sqlText (item.relativePath));
                insertTag.bind (":FILENAME", sqlText (item.name));
                insertTag.bind (":SOURCEID", sourceId);
                insertTag.bind (":LENGTH", lengthValue);
                insertTag.bind (":LOOP", loopValue);
                insertTag.bind (":TAGHASH", (int64_t) tagHash);
                insertTag.bind (":FOLDER", sqlText (folderPath));
                insertTag.bind (":FILESIZE", (int64_t) item.fileSize);
                insertTag.bind (":DATEADDED", now);
                insertTag.exec();
                tagIds.push_back (tagId);
            };

            for (auto hash : item.tagHashes)
                if (const auto tag = tagsModel->getTagByHash (hash))
                    if (std::find (tagIds.begin(), tagIds.end(), tag->getId()) == tagIds.end())
                        insertTagRow (tag->getId(), stringHash (tag->getName()));

            // Unknown hashes alone would leave the file without any tag row,
            // and so out of every search.
            if (tagIds.empty())
                insertTagRow (TagNode::untaggedId, stringHash (untaggedTagName));
        });

        auto& tags = *tagsModel;
        tags.clearFileTags (fileId);

        for (auto id : tagIds)
            tags.appendFileTag (fileId, id);

        return fileId;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception adding tagged file from pack " + juce::String (e.what()));
    }

    throw std::runtime_error ("Tagged file not added from pack item");
}

void LocalDataService::removeAllTagsFromFile (int fileId)
{
    auto writer = getDatabase();
    std::vector<int> tagIds;

    {
        auto& statement = writer.statement (StatementId::selectFileTagIds);
        statement.bind (1, fileId);

        while (statement.executeStep())
            tagIds.push_back (statement.getColumn (0).getInt());
    }

    for (auto tagId : tagIds)
    {
        log ("LocalDataService:: Removing tag from file " + juce::String (fileId) + ". Tag " + juce::String (tagId));
        removeTagFromFile (fileId, tagId);
    }
}

void LocalDataService::deleteFileById (int fileId)
{
    log ("LocalDataService:: Delete file by id " + juce::String (fileId));

    try
    {
        removeAllTagsFromFile (fileId);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception removing tags from file " + juce::String (e.what()));
    }

    try
    {
        auto writer = getDatabase();

        // Together, so a failure never leaves settings or a favourite of a
        // file that is gone.
        atomically (*this, "deleteFileById", [&]
        {
            for (auto id : { StatementId::deleteFile, StatementId::deleteSampleMeta, StatementId::deleteFavourite })
            {
                auto& statement = writer.statement (id);
                statement.bind (1, fileId);
                statement.exec();
            }
        });

        favouritesModel->remove (fileId, true);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception deleting file " + juce::String (e.what()));
    }
}

int LocalDataService::findFileByAbsolutePath (const juce::String& path)
{
    const juce::File file (path);
    const auto folder = file.getParentDirectory();
    const auto name = file.getFileName();
    bool inSomeSource = false;

    try
    {
        // Nested or look-alike libraries may both hold the folder: the file
        // belongs to the one whose rows have it.
        for (const auto& source : libraryState->getSources())
        {
            const auto relativePath = pathBelowRoot (folder, source->getRoot());

            if (relativePath.isEmpty())
                continue;

            inSomeSource = true;
            log ("LocalDataService:: Checking file exists with relative path " + relativePath);

            auto writer = getDatabase();
            auto& statement = writer.statement (StatementId::countFilesAtPathInSource);
            statement.bind (1, sqlText (relativePath));
            statement.bind (2, sqlText (name));
            statement.bind (3, source->getId());

            log ("LocalDataService:: Check exists col count " + juce::String (statement.getColumnCount()));

            if (statement.executeStep())
            {
                const auto count = statement.getColumn (0).getInt();
                log ("LocalDataService:: Check File Exists in db " + juce::String (count));

                if (count > 0)
                    return source->getId();
            }
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception checking path exists " + juce::String (e.what()));
        return 0;
    }

    if (! inSomeSource)
        log ("LocalDataService:: Source folder not found for " + path);

    return 0;
}

int LocalDataService::getFileIdByPath (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    for (const auto& source : libraryState->getSourcesOverlapping (folder))
    {
        const auto relativePath = pathBelowRoot (folder, source->getRoot());

        if (relativePath.isEmpty())
            continue;

        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::selectFileId);
        statement.bind (":SOURCEID", source->getId());
        statement.bind (":NAME", sqlText (file.getFileName()));
        statement.bind (":PATH", sqlText (relativePath));

        if (statement.executeStep())
            return statement.getColumn (0).getInt();
    }

    throw std::runtime_error (sqlText ("File path not found in database for " + file.getFullPathName()));
}

juce::String LocalDataService::getItemRelativePath (const SampleFile& item)
{
    try
    {
        const auto root = libraryState->getSourceRoot (item.getSourceId());
        return pathBelowRoot (item.getFile().getParentDirectory(), root);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: No library for " + item.getFile().getFullPathName() + ": " + juce::String (e.what()));
    }

    return {};
}

int LocalDataService::findSourceIdByHash (juce::uint64 hash)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::selectSourceIdsByHash);
        statement.bind (":HASH", sqlText (juce::String (hash)));

        if (statement.executeStep())
            return statement.getColumn (0).getInt();

        return -1;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception getting library from audio hash " + juce::String (e.what()));
    }

    return -2;
}

int LocalDataService::countUndownloadedFiles (int sourceId)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::countSourceFilesNotInStatus);
        statement.bind (":SOURCEID", sourceId);
        statement.bind (":REMOTESTATUS", (int) DownloadStatus::downloaded);

        if (statement.executeStep())
            return statement.getColumn (0).getInt();

        return 0;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception getting number of remote files in source " + juce::String (e.what()));
    }

    return -1;
}

void LocalDataService::setFileStatus (int fileId, int status)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateFileStatus);
        statement.bind (":STATUS", status);
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating file status " + juce::String (e.what()));
    }
}

void LocalDataService::setSourceFilesDownloaded (int sourceId)
{
    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateFilesStatusOfSource);
        statement.bind (":STATUS", (int) DownloadStatus::downloaded);
        statement.bind (":SOURCEID", sourceId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating file statuses for source " + juce::String (e.what()));
    }
}

void LocalDataService::setSourceFilesRemote (int sourceId)
{
    log ("LocalDataService:: Set source files as remote : " + juce::String (sourceId));

    try
    {
        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::updateSourceFilesStatus);
        statement.bind (":STATUS", (int) DownloadStatus::remote);
        statement.bind (":SOURCEID", sourceId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating source files remote status " + juce::String (e.what()));
    }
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
// Library storage: sources, folders, moves and renames

namespace
{
    // Every path that continues a folder with a separator sorts strictly
    // between these bounds (the separator and the character after it), so a
    // folder's tree is found with plain comparisons on the path index.
    struct FolderTreeBounds
    {
        explicit FolderTreeBounds (const juce::String& folderPath)
            : exact (folderPath),
              lower (folderPath + juce::File::getSeparatorString()),
              upper (folderPath + juce::String::charToString ((juce::juce_wchar) (juce::File::getSeparatorChar() + 1)))
        {
        }

        bool contains (const juce::String& path) const { return path == exact || path.startsWith (lower); }

        juce::String exact, lower, upper;
    };

    // A folder's path relative to its source's root: "." for the root itself.
    juce::String relativeFolderPath (const juce::File& folder, const juce::File& root)
    {
        return folder.getRelativePathFrom (root);
    }

    juce::File fileInSource (const juce::File& root, const juce::String& relativeFolder, const juce::String& name)
    {
        const auto folder = relativeFolder.isEmpty() || relativeFolder == "." ? root : root.getChildFile (relativeFolder);
        return folder.getChildFile (name);
    }

    // A path read back from the database; one that isn't absolute gives no file.
    juce::File storedPathToFile (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

    juce::String lastModifiedText (const juce::File& folder)
    {
        return folder.getLastModificationTime().toISO8601 (true);
    }

    FolderRecord readFolderRecord (SQLite::Statement& query)
    {
        FolderRecord record;
        record.id = query.getColumn ("id").getInt();
        record.path = storedPathToFile (juce::String::fromUTF8 (query.getColumn ("path").getText()));
        record.lastModified = juce::Time::fromISO8601 (juce::String::fromUTF8 (query.getColumn ("last_modified").getText())).toMilliseconds();
        record.parentId = query.getColumn ("parent_id").getInt();
        record.fileCount = query.getColumn ("child_count").getInt();
        return record;
    }

    // The relative-path prefix of a library replacement, with and without
    // its separator; a file in the old root takes the bare form.
    struct RebasePrefix
    {
        explicit RebasePrefix (const juce::String& prefix)
        {
            bare = prefix.trimCharactersAtEnd (juce::File::getSeparatorString());

            if (bare.isEmpty() || bare == ".")
                bare = ".";
            else
                withSeparator = bare + juce::File::getSeparatorString();
        }

        juce::String bare, withSeparator;
    };

    // Makes a group of writes atomic inside whatever transaction the caller
    // holds; rolled back unless released.
    class StorageSavepoint
    {
    public:
        StorageSavepoint (LocalDataService& serviceToUse, const juce::String& nameToUse)
            : service (serviceToUse), name (nameToUse)
        {
            service.savepoint (name);
        }

        ~StorageSavepoint()
        {
            if (! released)
            {
                try
                {
                    service.rollbackToSavepoint (name);
                }
                catch (const std::exception&)
                {
                    // The failed statement already ended the transaction.
                }
            }
        }

        void release()
        {
            service.releaseSavepoint (name);
            released = true;
        }

    private:
        LocalDataService& service;
        const juce::String name;
        bool released = false;

        JUCE_DECLARE_NON_COPYABLE (StorageSavepoint)
    };

    // The bits a new source row starts with.
    constexpr int newSourceStatus = SourceStatus::Tagging;
}

int LocalDataService::findFolderId (WriterAccess& writer, const juce::File& folder)
{
    auto& query = writer.statement (StatementId::selectFolderByPath);
    query.bind (1, sqlText (folder.getFullPathName()));

    if (query.executeStep() && query.getColumn (0).getInt() != 0)
        return query.getColumn (2).getInt();

    return noFolder;
}

int LocalDataService::requireFolderId (WriterAccess& writer, const juce::File& folder)
{
    const auto id = findFolderId (writer, folder);

    if (id == noFolder)
        throw std::runtime_error ((unknownFolderError + folder.getFullPathName()).toStdString());

    return id;
}

// Keeps the id of a folder already stored at the path: its files and
// sub-folders refer to it.
int LocalDataService::storeFolderRow (WriterAccess& writer, const juce::File& folder, int sourceId,
                                      std::optional<int> parentFolderId, int fileCount)
{
    const auto path = sqlText (folder.getFullPathName());
    const auto modified = sqlText (lastModifiedText (folder));

    if (const auto existing = findFolderId (writer, folder); existing != noFolder)
    {
        SQLite::Statement update (writer.database(),
                                  "UPDATE folders SET source_id = ?, last_modified = ?, parent_id = ?, child_count = ? WHERE id = ?");
        update.bind (1, sourceId);
        update.bind (2, modified);

        if (parentFolderId.has_value())
            update.bind (3, *parentFolderId);

        update.bind (4, fileCount);
        update.bind (5, existing);
        update.exec();
        return existing;
    }

    auto& insert = writer.statement (StatementId::replaceFolder);
    insert.bind (1, path);
    insert.bind (2, sourceId);
    insert.bind (3, modified);

    if (parentFolderId.has_value())
        insert.bind (4, *parentFolderId);

    insert.bind (5, fileCount);
    insert.exec();
    return (int) writer.database().getLastInsertRowid();
}

int LocalDataService::createFileSource (const juce::File& root, const juce::String& name, int fileCount, int taggedCount,
                                        std::int64_t productId, const juce::String& userId)
{
    auto writer = getDatabase();
    StorageSavepoint savepoint (*this, "createFileSource");
    const auto path = sqlText (root.getFullPathName());
    int sourceId = -1;

    SQLite::Statement find (writer.database(), "SELECT id FROM filesources WHERE path = ?");
    find.bind (1, path);

    if (find.executeStep())
    {
        // Updated in place: a new id would orphan the source's folders and files.
        sourceId = find.getColumn (0).getInt();
        find.reset();

        SQLite::Statement update (writer.database(),
                                  "UPDATE filesources SET name = ?, status = ?, file_count = ?, tagged_count = ?, "
                                  "analysed_count = 0, `order` = 0, product_id = ? WHERE id = ?");
        update.bind (1, sqlText (name));
        update.bind (2, newSourceStatus);
        update.bind (3, fileCount);
        update.bind (4, taggedCount);
        update.bind (5, productId);
        update.bind (6, sourceId);
        update.exec();
    }
    else
    {
        auto& insert = writer.statement (StatementId::replaceFileSource);
        insert.bind (":NAME", sqlText (name));
        insert.bind (":PATH", path);
        insert.bind (":STATUS", newSourceStatus);
        insert.bind (":FILECOUNT", fileCount);
        insert.bind (":TAGGEDCOUNT", taggedCount);
        insert.bind (":ANALYSEDCOUNT", 0);
        insert.bind (":ORDER", 0);
        insert.bind (":PRODUCTID", productId);

        if (insert.exec() == 0)
            throw std::runtime_error ("Couldn't create file source in db");

        sourceId = (int) writer.database().getLastInsertRowid();
    }

    if (userId.isNotEmpty())
    {
        auto& owned = writer.statement (StatementId::replaceUserProduct);
        owned.bind (":USERID", sqlText (userId));
        owned.bind (":PRODUCTID", productId);
        owned.exec();
    }

    savepoint.release();
    return sourceId;
}

std::pair<int, int> LocalDataService::createSourceWithRoot (const juce::File& root, const juce::String& name, int fileCount,
                                                            int taggedCount, std::int64_t productId, const juce::String& userId)
{
    auto writer = getDatabase();
    StorageSavepoint savepoint (*this, "createSourceWithRoot");
    const auto sourceId = createFileSource (root, name, fileCount, taggedCount, productId, userId);
    const auto rootFolderId = addRootFolder (root, sourceId);
    savepoint.release();
    return { sourceId, rootFolderId };
}

void LocalDataService::getAllFileSources()
{
    struct Row
    {
        int id;
        juce::String name, path;
        FileSourceInfo info;
        int rootFolderId;
    };

    std::vector<Row> rows;

    try
    {
        auto writer = getDatabase();

        // A left join: a source whose root folder row is missing still loads.
        SQLite::Statement query (writer.database(),
                                 "SELECT s.id, s.name, s.path, s.status, s.file_count, s.tagged_count, s.analysed_count, "
                                 "s.`order`, s.product_id, f.id FROM filesources AS s "
                                 "LEFT JOIN folders AS f ON f.path = s.path ORDER BY s.id");

        while (query.executeStep())
        {
            Row row;
            row.id = query.getColumn (0).getInt();
            row.name = juce::String::fromUTF8 (query.getColumn (1).getText());
            row.path = juce::String::fromUTF8 (query.getColumn (2).getText());
            row.info.status = query.getColumn (3).getInt();
            row.info.fileCount = query.getColumn (4).getInt();
            row.info.taggedCount = query.getColumn (5).getInt();
            row.info.analysedCount = query.getColumn (6).getInt();
            row.info.order = query.getColumn (7).getInt();
            row.info.productId = query.getColumn (8).getInt64();
            row.rootFolderId = query.getColumn (9).isNull() ? FileSource::noRootFolder : query.getColumn (9).getInt();
            rows.push_back (row);
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't get file sources from DB " + juce::String (e.what()));
        return;
    }

    for (auto& row : rows)
    {
        try
        {
            const auto root = storedPathToFile (row.path);

            if (row.rootFolderId == FileSource::noRootFolder && root != juce::File())
            {
                row.rootFolderId = addRootFolder (root, row.id);
                log ("LocalDataService:: Restored the missing root folder of source " + juce::String (row.id));
            }

            libraryState->addSource (row.id, root, row.rootFolderId, row.name, row.info, false);
        }
        catch (const std::exception& e)
        {
            log ("LocalDataService::getAllFileSources exception " + juce::String (e.what()));

            if (libraryState->getSource (row.id) == nullptr)
                libraryState->addSource (row.id, storedPathToFile (row.path), row.rootFolderId, row.name, row.info, false);
        }
    }
}

void LocalDataService::setSourceStatus (int sourceId, int status)
{
    if (sourceId == -1)
        return;

    log ("LocalDataService:: Set source status " + juce::String (sourceId) + " -> " + juce::String (status));

    try
    {
        {
            auto writer = getDatabase();
            auto& update = writer.statement (StatementId::updateSourceStatus);
            update.bind (1, status);
            update.bind (2, sourceId);
            update.exec();
        }

        libraryState->setSourceStatus (sourceId, status, false);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating source status " + juce::String (e.what()));
    }
}

void LocalDataService::setSourceName (int sourceId, const juce::String& name)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::updateSourceName);
        update.bind (1, sqlText (name));
        update.bind (2, sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception writing source name " + juce::String (e.what()));
    }
}

void LocalDataService::setSourceFileCount (int sourceId, int count)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::updateSourceFileCount);
        update.bind (1, count);
        update.bind (2, sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception writing source total " + juce::String (e.what()));
    }
}

void LocalDataService::setSourceTaggedCount (int sourceId, int count)
{
    auto writer = getDatabase();
    auto& update = writer.statement (StatementId::updateSourceTaggedCount);
    update.bind (1, count);
    update.bind (2, sourceId);
    update.exec();
}

void LocalDataService::setSourceProductId (int sourceId, std::int64_t productId)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::updateSourceProductId);
        update.bind (":PRODUCTID", productId);
        update.bind (":SOURCEID", sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating source product ID : " + juce::String (e.what()));
    }
}

void LocalDataService::clearSourceKeepMissing (const FileSource& source)
{
    setSourceStatus (source.getId(), source.getStatus() & ~SourceStatus::KeepMissing);
}

// Only the base at the start of each path is replaced: the same text
// further inside a path is a folder name of its own.
void LocalDataService::setSourceBasePath (int sourceId, const juce::String& oldBasePath, const juce::String& newBasePath)
{
    log ("LocalDataService:: Set source base path " + juce::String (sourceId) + " -> " + newBasePath);

    try
    {
        auto writer = getDatabase();
        StorageSavepoint savepoint (*this, "setSourceBasePath");

        auto& source = writer.statement (StatementId::updateSourcePath);
        source.bind (1, sqlText (newBasePath));
        source.bind (2, sourceId);
        source.exec();

        std::vector<std::pair<int, juce::String>> folders;
        {
            SQLite::Statement query (writer.database(), "SELECT id, path FROM folders WHERE source_id = ? ORDER BY path");
            query.bind (1, sourceId);

            while (query.executeStep())
                folders.emplace_back (query.getColumn (0).getInt(), juce::String::fromUTF8 (query.getColumn (1).getText()));
        }

        const FolderTreeBounds oldTree (oldBasePath);
        SQLite::Statement update (writer.database(), "UPDATE folders SET path = ? WHERE id = ?");

        for (const auto& [id, path] : folders)
        {
            if (! oldTree.contains (path))
                continue;

            update.reset();
            update.bind (1, sqlText (newBasePath + path.substring (oldBasePath.length())));
            update.bind (2, id);
            update.exec();
        }

        savepoint.release();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating source base path " + juce::String (e.what()));
    }
}

void LocalDataService::removeSourceRow (int sourceId)
{
    try
    {
        auto writer = getDatabase();
        auto& remove = writer.statement (StatementId::deleteSource);
        remove.bind (1, sourceId);
        remove.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception Removing Source only " + juce::String (e.what()));
    }
}

void LocalDataService::moveFoldersToSource (int oldSourceId, int newSourceId)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::moveFoldersToSource);
        update.bind (1, newSourceId);
        update.bind (2, oldSourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating folders source_ids " + juce::String (e.what()));
    }
}

// A relative path of "." (the old root) becomes the bare prefix; any other
// is appended to it as it stands, a leading dot included.
void LocalDataService::rebaseSourceFilePaths (const juce::String& prefix, int oldSourceId, int newSourceId)
{
    rebasePathColumn ("files", "path", prefix, oldSourceId, newSourceId);
}

void LocalDataService::rebaseSourceFileTagPaths (const juce::String& prefix, int oldSourceId, int newSourceId)
{
    rebasePathColumn ("file_tags", "file_path", prefix, oldSourceId, newSourceId);
}

// The table and column names are the program's own, never input.
void LocalDataService::rebasePathColumn (const char* table, const char* column, const juce::String& prefix,
                                         int oldSourceId, int newSourceId)
{
    try
    {
        const RebasePrefix rebase (prefix);
        auto writer = getDatabase();
        const juce::String sql = juce::String ("UPDATE ") + table + " SET " + column + " = CASE WHEN " + column
                               + " = '.' THEN ?1 ELSE ?2 || " + column + " END, source_id = ?3 WHERE source_id = ?4";
        SQLite::Statement update (writer.database(), sql.toStdString());
        update.bind (1, sqlText (rebase.bare));
        update.bind (2, sqlText (rebase.withSeparator));
        update.bind (3, newSourceId);
        update.bind (4, oldSourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating " + juce::String (table) + " path & source_ids " + juce::String (e.what()));
    }
}

std::vector<std::pair<int, juce::File>> LocalDataService::getSourceFiles (int sourceId)
{
    std::vector<std::pair<int, juce::File>> result;
    const auto source = libraryState->getSource (sourceId);

    if (source == nullptr)
        return result;

    const auto root = source->getRoot();
    auto writer = getDatabase();
    auto& query = writer.statement (StatementId::selectSourceFiles);
    query.bind (1, sourceId);

    while (query.executeStep())
        result.emplace_back (query.getColumn ("id").getInt(),
                             fileInSource (root, juce::String::fromUTF8 (query.getColumn ("path").getText()),
                                           juce::String::fromUTF8 (query.getColumn ("name").getText())));

    return result;
}

int LocalDataService::countAllFiles()
{
    auto writer = getDatabase();
    auto& query = writer.statement (StatementId::countFilesPerSource);
    int total = 0;

    while (query.executeStep())
        total += query.getColumn (1).getInt();

    return total;
}

std::map<juce::String, int> LocalDataService::getFilesInSourceFolder (int sourceId, const juce::File& folder)
{
    std::map<juce::String, int> result;

    try
    {
        const auto relativePath = relativeFolderPath (folder, libraryState->getSourceRoot (sourceId));
        log ("LocalDataService:: Compare source files. Relative Path " + relativePath);

        auto writer = getDatabase();
        SQLite::Statement query (writer.database(), "SELECT id, name FROM files WHERE source_id = ? AND path = ? ORDER BY id");
        query.bind (1, sourceId);
        query.bind (2, sqlText (relativePath));

        while (query.executeStep())
            result.emplace (juce::String::fromUTF8 (query.getColumn (1).getText()), query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception in getFilesInSourceFolder " + juce::String (e.what()));
    }

    return result;
}

std::vector<int> LocalDataService::getDownloadedFileIdsUnderPath (int sourceId, const juce::File& folder)
{
    std::vector<int> result;

    try
    {
        const auto relativePath = relativeFolderPath (folder, libraryState->getSourceRoot (sourceId));
        const bool wholeSource = relativePath == ".";
        const FolderTreeBounds tree (relativePath);

        auto writer = getDatabase();
        SQLite::Statement query (writer.database(),
                                 wholeSource ? "SELECT id FROM files WHERE source_id = :SOURCEID AND status = :STATUS"
                                             : "SELECT id FROM files WHERE source_id = :SOURCEID AND status = :STATUS "
                                               "AND (path = :PATH OR (path > :LOWER AND path < :UPPER))");
        query.bind (":SOURCEID", sourceId);
        query.bind (":STATUS", DownloadStatus::downloaded);

        if (! wholeSource)
        {
            query.bind (":PATH", sqlText (tree.exact));
            query.bind (":LOWER", sqlText (tree.lower));
            query.bind (":UPPER", sqlText (tree.upper));
        }

        while (query.executeStep())
            result.push_back (query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception in getDownloadedFileIdsUnderPath " + juce::String (e.what()));
    }

    return result;
}

bool LocalDataService::fileExists (const juce::File& file, const FileSource* source)
{
    LibraryState::SourcePtr found;

    if (source == nullptr)
    {
        found = libraryState->findSourceContaining (file);
        source = found.get();
    }

    if (source == nullptr)
        return false;

    auto writer = getDatabase();
    auto& query = writer.statement (StatementId::countFilesAtPathInSource);
    query.bind (1, sqlText (relativeFolderPath (file.getParentDirectory(), source->getRoot())));
    query.bind (2, sqlText (file.getFileName()));
    query.bind (3, source->getId());
    return query.executeStep() && query.getColumn (0).getInt() != 0;
}

int LocalDataService::addRootFolder (const juce::File& root, int sourceId)
{
    try
    {
        auto writer = getDatabase();
        return storeFolderRow (writer, root, sourceId, std::nullopt, 0);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception adding folder " + juce::String (e.what()));
        throw std::runtime_error ("Source Folder not added to database");
    }
}

int LocalDataService::addFolder (const juce::File& folder, int sourceId, int parentFolderId, int fileCount)
{
    if (parentFolderId == -1)
        throw std::runtime_error ("Folder parent cant have id of -1");

    try
    {
        auto writer = getDatabase();
        return storeFolderRow (writer, folder, sourceId, parentFolderId, fileCount);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception adding folder " + juce::String (e.what()));
        throw std::runtime_error ("Folder not added to database");
    }
}

int LocalDataService::getOrAddFolder (const juce::File& folder, int sourceId)
{
    auto writer = getDatabase();

    if (const auto existing = findFolderId (writer, folder); existing != noFolder)
        return existing;

    log ("LocalDataService:: Adding folder " + folder.getFullPathName());

    const auto parent = folder.getParentDirectory();

    // Reached the volume root without meeting a stored folder.
    if (parent == folder)
        throw std::runtime_error ("Folder not added to database");

    return addFolder (folder, sourceId, getOrAddFolder (parent, sourceId), 0);
}

LocalDataService::FolderMap LocalDataService::addFolders (const FileSource& source, const juce::Array<juce::File>& folders,
                                                          const std::map<juce::File, int>& fileCounts)
{
    auto writer = getDatabase();
    const auto root = source.getRoot();
    FolderMap map;
    map[root] = source.getRootFolderId();

    for (const auto& [folder, count] : fileCounts)
        addFolderChildCount (folder, count);

    const auto countIn = [&fileCounts] (const juce::File& folder)
    {
        const auto found = fileCounts.find (folder);
        return found != fileCounts.end() ? found->second : 0;
    };

    for (const auto& folder : folders)
    {
        if (folder == root)
            continue;

        log ("LocalDataService:: Adding folder " + folder.getFullPathName());
        const auto parent = folder.getParentDirectory();

        if (map.find (parent) == map.end())
        {
            std::vector<juce::File> missing;

            for (auto ancestor = parent; map.find (ancestor) == map.end(); ancestor = ancestor.getParentDirectory())
            {
                if (ancestor == ancestor.getParentDirectory())
                    throw std::runtime_error ("Folder not added to database");

                missing.push_back (ancestor);
            }

            for (auto ancestor = missing.rbegin(); ancestor != missing.rend(); ++ancestor)
                map[*ancestor] = addFolder (*ancestor, source.getId(), map[ancestor->getParentDirectory()], 0);
        }

        map[folder] = addFolder (folder, source.getId(), map[parent], countIn (folder));
    }

    return map;
}

void LocalDataService::addUnscannedFolders (const FileSource& source, const juce::Array<juce::File>& folders)
{
    auto writer = getDatabase();
    const auto root = source.getRoot();
    std::map<juce::File, int> added;

    for (const auto& folder : folders)
    {
        if (findFolderId (writer, folder) != noFolder)
            continue;

        log ("LocalDataService:: Adding unscanned folder " + folder.getFullPathName());

        const auto parent = folder.getParentDirectory();
        int parentId = noFolder;

        if (parent == root)
            parentId = source.getRootFolderId();
        else if (const auto found = added.find (parent); found != added.end())
            parentId = found->second;
        else
            parentId = findFolderId (writer, parent);

        if (parentId == noFolder)
            continue;

        added[folder] = addFolder (folder, source.getId(), parentId, 0);
    }
}

void LocalDataService::addFolderChildCount (const juce::File& folder, int delta)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::addFolderChildCountByPath);
        update.bind (1, delta);
        update.bind (2, sqlText (folder.getFullPathName()));
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception writing folder child count " + juce::String (e.what()));
    }
}

void LocalDataService::addFolderChildCountById (int folderId, int delta)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::addFolderChildCountById);
        update.bind (1, delta);
        update.bind (2, folderId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception writing folder child count " + juce::String (e.what()));
    }
}

void LocalDataService::recountFolderFiles (int sourceId)
{
    try
    {
        auto writer = getDatabase();
        SQLite::Statement update (writer.database(),
                                  "UPDATE folders SET child_count = (SELECT count(files.id) FROM files "
                                  "WHERE files.folder_id = folders.id) WHERE source_id = ?");
        update.bind (1, sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Problem calculating folder child counts : " + juce::String (e.what()));
    }
}

void LocalDataService::setFolderModified (const juce::File& folder)
{
    try
    {
        auto writer = getDatabase();
        auto& update = writer.statement (StatementId::updateFolderLastModified);
        update.bind (1, sqlText (lastModifiedText (folder)));
        update.bind (2, sqlText (folder.getFullPathName()));
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception updating folder modification time " + juce::String (e.what()));
    }
}

// The files of the folder itself are matched by their exact relative path,
// so look-alike folders ("Kick_1", "KickA1", "kick_1") keep theirs.
int LocalDataService::removeFolder (int sourceId, const juce::File& folder)
{
    auto writer = getDatabase();

    try
    {
        StorageSavepoint savepoint (*this, "removeFolder");

        auto& removeRow = writer.statement (StatementId::deleteFolderByPath);
        removeRow.bind (1, sqlText (folder.getFullPathName()));
        removeRow.exec();

        const auto relativePath = relativeFolderPath (folder, libraryState->getSourceRoot (sourceId));
        std::vector<int> fileIds;
        {
            SQLite::Statement query (writer.database(), "SELECT id FROM files WHERE source_id = ? AND path = ?");
            query.bind (1, sourceId);
            query.bind (2, sqlText (relativePath));

            while (query.executeStep())
                fileIds.push_back (query.getColumn (0).getInt());
        }

        for (const auto fileId : fileIds)
            deleteFileById (fileId);

        savepoint.release();
        return (int) fileIds.size();
    }
    catch (const std::exception& e)
    {
        // Rolled back: nothing was removed.
        log ("LocalDataService:: Exception removing folder from source : " + juce::String (e.what()));
        return 0;
    }
}

std::vector<FolderRecord> LocalDataService::getSourceFolders (int sourceId)
{
    std::vector<FolderRecord> result;
    auto writer = getDatabase();
    auto& query = writer.statement (StatementId::selectSourceFolders);
    query.bind (1, sourceId);

    while (query.executeStep())
        result.push_back (readFolderRecord (query));

    return result;
}

std::vector<FolderRecord> LocalDataService::getChildFolders (int folderId)
{
    std::set<int> withChildren;
    std::vector<FolderRecord> result;
    auto writer = getDatabase();

    {
        auto& query = writer.statement (StatementId::selectChildFoldersWithChildren);
        query.bind (1, folderId);

        while (query.executeStep())
            withChildren.insert (query.getColumn (0).getInt());
    }

    auto& query = writer.statement (StatementId::selectChildFolders);
    query.bind (1, folderId);

    while (query.executeStep())
    {
        auto record = readFolderRecord (query);
        record.hasChildFolders = withChildren.count (record.id) != 0;
        result.push_back (record);
    }

    return result;
}

// Walked from the folder up and returned root first by depth: ids need not
// grow downward once folders have moved.
std::vector<FolderRecord> LocalDataService::getFolderParents (const juce::File& folder)
{
    std::vector<FolderRecord> result;

    {
        auto writer = getDatabase();
        SQLite::Statement query (writer.database(),
                                 "WITH parent AS (SELECT id, path, source_id, last_modified, parent_id, child_count, 0 AS depth "
                                 "FROM folders WHERE path = :FOLDER_PATH UNION ALL SELECT t.id, t.path, t.source_id, "
                                 "t.last_modified, t.parent_id, t.child_count, parent.depth + 1 FROM parent "
                                 "INNER JOIN folders t ON t.id = parent.parent_id) "
                                 "SELECT * FROM parent ORDER BY depth DESC");
        query.bind (":FOLDER_PATH", sqlText (folder.getFullPathName()));

        while (query.executeStep())
        {
            auto record = readFolderRecord (query);
            record.hasChildFolders = true;
            result.push_back (record);
        }
    }

    if (! result.empty())
        result.back().hasChildFolders = hasChildFolders (result.back().id);

    return result;
}

std::vector<int> LocalDataService::getChildFolderIds (int folderId)
{
    std::vector<int> result;

    try
    {
        auto writer = getDatabase();
        auto& query = writer.statement (StatementId::selectDescendantFolderIds);
        query.bind (":PARENT_ID", folderId);

        while (query.executeStep())
            result.push_back (query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception getting child ids for folder " + juce::String (e.what()));
    }

    return result;
}

bool LocalDataService::hasChildFolders (int folderId)
{
    auto writer = getDatabase();
    auto& query = writer.statement (StatementId::countChildFolders);
    query.bind (":ID", folderId);
    return query.executeStep() && query.getColumn (0).getInt() != 0;
}

std::vector<int> LocalDataService::getFolderIdsUnderPath (const juce::File& path)
{
    std::vector<int> result;

    try
    {
        auto writer = getDatabase();
        result = folderIdsUnderPath (writer, path.getFullPathName());
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Problem getting Folder IDs from DB for path. " + juce::String (e.what()));
    }

    return result;
}

std::vector<int> LocalDataService::folderIdsUnderPath (WriterAccess& writer, const juce::String& path)
{
    std::vector<int> result;
    const FolderTreeBounds tree (path);

    SQLite::Statement query (writer.database(),
                             "SELECT id FROM folders WHERE path = :PATH OR (path > :LOWER AND path < :UPPER) "
                             "ORDER BY path <> :PATH, id");
    query.bind (":PATH", sqlText (tree.exact));
    query.bind (":LOWER", sqlText (tree.lower));
    query.bind (":UPPER", sqlText (tree.upper));

    while (query.executeStep())
        result.push_back (query.getColumn (0).getInt());

    return result;
}

bool LocalDataService::folderExists (const juce::File& path)
{
    return ! getFolderIdsUnderPath (path).empty();
}

std::optional<juce::File> LocalDataService::getFolderPath (int folderId)
{
    juce::String error ("no such folder");

    try
    {
        auto writer = getDatabase();
        auto& query = writer.statement (StatementId::selectFolderPath);
        query.bind (":FOLDERID", folderId);

        if (query.executeStep())
            return storedPathToFile (juce::String::fromUTF8 (query.getColumn (0).getText()));
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }

    log ("LocalDataService:: error getting folder path from ID. " + juce::String (folderId) + ". " + error);
    return std::nullopt;
}

void LocalDataService::moveFile (const juce::File& newFile, const juce::File& oldFile)
{
    const auto oldSources = libraryState->getSourcesOverlapping (oldFile);
    const auto newSources = libraryState->getSourcesOverlapping (newFile);

    if (oldSources.size() != 1 || newSources.size() != 1)
        return;

    const auto& target = newSources.front();
    auto writer = getDatabase();
    const auto oldFolderId = requireFolderId (writer, oldFile.getParentDirectory());
    const auto newFolderId = requireFolderId (writer, newFile.getParentDirectory());
    const auto relativePath = sqlText (relativeFolderPath (newFile.getParentDirectory(), target->getRoot()));
    const auto name = sqlText (oldFile.getFileName());

    StorageSavepoint savepoint (*this, "moveFile");

    for (const auto* sql : { "UPDATE files SET path = ?, folder_id = ?, source_id = ? WHERE name = ? AND folder_id = ?",
                             "UPDATE file_tags SET file_path = ?, folder_id = ?, source_id = ? WHERE file_name = ? AND folder_id = ?" })
    {
        SQLite::Statement update (writer.database(), sql);
        update.bind (1, relativePath);
        update.bind (2, newFolderId);
        update.bind (3, target->getId());
        update.bind (4, name);
        update.bind (5, oldFolderId);
        update.exec();
    }

    addFolderChildCountById (oldFolderId, -1);
    addFolderChildCountById (newFolderId, 1);
    savepoint.release();
}

void LocalDataService::moveFolder (const juce::File& newFolder, const juce::File& oldFolder)
{
    const auto oldSources = libraryState->getSourcesOverlapping (oldFolder);
    const auto newSources = libraryState->getSourcesOverlapping (newFolder);

    if (oldSources.size() != 1 || newSources.size() != 1)
        return;

    const auto targetRoot = newSources.front()->getRoot();
    const auto targetId = newSources.front()->getId();
    const auto oldPath = oldFolder.getFullPathName();
    const auto newPath = newFolder.getFullPathName();

    auto writer = getDatabase();
    const auto movedFolderId = requireFolderId (writer, oldFolder);
    const auto newParentId = requireFolderId (writer, newFolder.getParentDirectory());

    std::vector<std::pair<int, juce::String>> moved;
    {
        const FolderTreeBounds tree (oldPath);
        SQLite::Statement query (writer.database(), "SELECT id, path FROM folders WHERE path = :PATH OR (path > :LOWER AND path < :UPPER)");
        query.bind (":PATH", sqlText (tree.exact));
        query.bind (":LOWER", sqlText (tree.lower));
        query.bind (":UPPER", sqlText (tree.upper));

        while (query.executeStep())
            moved.emplace_back (query.getColumn (0).getInt(), juce::String::fromUTF8 (query.getColumn (1).getText()));
    }

    // The whole tree moves in one step, so a failure leaves the old rows.
    StorageSavepoint savepoint (*this, "moveFolder");
    SQLite::Statement files (writer.database(), "UPDATE files SET path = ?, source_id = ? WHERE folder_id = ?");
    SQLite::Statement tags (writer.database(), "UPDATE file_tags SET file_path = ?, source_id = ? WHERE folder_id = ?");
    SQLite::Statement folders (writer.database(), "UPDATE folders SET path = ?, source_id = ? WHERE id = ?");

    for (const auto& [id, path] : moved)
    {
        const auto movedPath = newPath + path.substring (oldPath.length());
        const auto relativePath = sqlText (relativeFolderPath (juce::File (movedPath), targetRoot));

        for (auto* update : { &files, &tags })
        {
            update->reset();
            update->bind (1, relativePath);
            update->bind (2, targetId);
            update->bind (3, id);
            update->exec();
        }

        folders.reset();
        folders.bind (1, sqlText (movedPath));
        folders.bind (2, targetId);
        folders.bind (3, id);
        folders.exec();
    }

    SQLite::Statement reparent (writer.database(), "UPDATE folders SET parent_id = ?, path = ? WHERE id = ?");
    reparent.bind (1, newParentId);
    reparent.bind (2, sqlText (newPath));
    reparent.bind (3, movedFolderId);
    reparent.exec();

    savepoint.release();
}

void LocalDataService::renameFile (const juce::File& newFile, const juce::File& oldFile)
{
    auto writer = getDatabase();
    const auto folderId = requireFolderId (writer, oldFile.getParentDirectory());

    StorageSavepoint savepoint (*this, "renameFile");

    for (const auto* sql : { "UPDATE files SET name = ? WHERE folder_id = ? AND name = ?",
                             "UPDATE file_tags SET file_name = ? WHERE folder_id = ? AND file_name = ?" })
    {
        SQLite::Statement update (writer.database(), sql);
        update.bind (1, sqlText (newFile.getFileName()));
        update.bind (2, folderId);
        update.bind (3, sqlText (oldFile.getFileName()));
        update.exec();
    }

    savepoint.release();
}

//==============================================================================
// Analysis results storage

bool LocalDataService::writeAnalysisResult (AnalysisResult& result)
{
    auto writer = getDatabase();

    try
    {
        SQLite::Transaction transaction (writer.database());
        storeAnalysisResult (result);
        transaction.commit();
        return true;
    }
    catch (const SQLite::Exception& e)
    {
        // The transaction has rolled back by now.
        if (e.getExtendedErrorCode() == SQLITE_CONSTRAINT_PRIMARYKEY)
        {
            log ("LocalDataService:: Write analysis result : result already written!");
            return true;
        }

        if (e.getErrorCode() == SQLITE_BUSY)
        {
            log ("LocalDataService:: Write analysis result : Database is busy.");
            return false;
        }

        log ("LocalDataService:: Write analysis result : SQLITE error " + juce::String (e.getErrorCode()) + ":"
             + juce::String (e.getExtendedErrorCode() >> 8) + " - " + juce::String (e.what()));
        return false;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception in writeAnalysisResult " + juce::String (e.what()));
        return false;
    }
}

void LocalDataService::storeAnalysisResult (AnalysisResult& result)
{
    auto writer = getDatabase();
    const auto loop = result.loop ? 1 : 0;

    auto& files = writer.statement (StatementId::updateFileAnalysis);
    files.bind (":LOOP", loop);
    files.bind (":LENGTH", result.length);
    files.bind (":HASH", juce::String (result.hash).toStdString());
    files.bind (":FILESIZE", (int64_t) result.fileSize);
    files.bind (":DATEADDED", (int64_t) result.dateAdded);
    files.bind (":ID", result.fileId);
    files.exec();

    auto& fileTags = writer.statement (StatementId::updateFileTagsAnalysis);
    fileTags.bind (":LOOP", loop);
    fileTags.bind (":LENGTH", result.length);
    fileTags.bind (":FILESIZE", (int64_t) result.fileSize);
    fileTags.bind (":DATEADDED", (int64_t) result.dateAdded);
    fileTags.bind (":ID", result.fileId);
    fileTags.exec();

    // Part of the same transaction: a file never ends up marked analysed
    // without its row, which would keep it from being offered again.
    auto& meta = writer.statement (StatementId::upsertAnalysisSampleMeta);
    meta.bind (":ID", result.fileId);
    meta.bind (":BPM", result.tempo);
    meta.bind (":KEY", result.key);
    meta.bind (":LENGTH", result.length);
    meta.bind (":LOOP", loop);
    meta.bind (":PEAKLEVEL", result.peakLevel);

    if (meta.executeStep())
    {
        result.tempo = meta.getColumn (0).getDouble();
        result.key = meta.getColumn (1).getInt();
    }

    meta.reset();
}

bool LocalDataService::hasFilesMissingMetadata()
{
    auto writer = getDatabase();

    try
    {
        SQLite::Statement query (writer.database(), "SELECT id FROM files WHERE (filesize IS NULL OR date_added IS NULL) LIMIT 1");
        return query.executeStep();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception testing files needing filesize or date added: " + juce::String (e.what()));
        return false;
    }
}

// End of analysis results storage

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

    constexpr int storeTagType = (int) TagNode::storeTag;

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
        db.exec (sqlText ("CREATE TEMP TABLE IF NOT EXISTS " + juce::String (tagFileIdsTable) + " (id INTEGER PRIMARY KEY)"));
        db.exec (sqlText ("DELETE FROM " + juce::String (tagFileIdsTable)));

        SQLite::Statement insert (db, sqlText ("INSERT OR IGNORE INTO " + juce::String (tagFileIdsTable) + " VALUES (?)"));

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
    replaceTag.bind (":NAME", sqlText (tag.getName()));
    replaceTag.bind (":PARENT", tag.getParentId());
    replaceTag.bind (":HASH", (int64_t) hash);
    replaceTag.bind (":TYPE", (int) tag.getType());
    replaceTag.exec();

    for (auto& name : tag.getNames())
    {
        auto& replaceName = writer.statement (StatementId::replaceTagName);
        replaceName.bind (":ID", tag.getId());
        replaceName.bind (":NAME", sqlText (name));
        replaceName.bind (":HASH", (int64_t) hash);
        replaceName.exec();
    }

    for (auto& exclude : tag.getExcludes())
    {
        auto& replaceExclude = writer.statement (StatementId::replaceTagExclude);
        replaceExclude.bind (":ID", tag.getId());
        replaceExclude.bind (":EXCLUDE", sqlText (exclude));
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
            SQLite::Statement query (writer.database(), sqlText (sql));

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

void LocalDataService::insertFileTagRow (const AudioLibraryItem& item, const TagNode& tag)
{
    const auto& file = item.getFile();
    const auto folder = file.getParentDirectory();
    const auto created = file.exists() ? file.getCreationTime().toMilliseconds() : (juce::int64) 0;

    auto writer = getDatabase();
    auto& insert = writer.statement (StatementId::insertFileTag);
    insert.bind (":FILEID", item.getListId());
    insert.bind (":TAGID", tag.getId());
    insert.bind (":FILEPATH", sqlText (relativeFolderPath (folder, libraryState->getSourceRoot (item.getSourceId()))));
    insert.bind (":FILENAME", sqlText (file.getFileName()));
    insert.bind (":SOURCEID", item.getSourceId());
    insert.bind (":LENGTH", item.getLength());
    insert.bind (":LOOP", item.isLoop() ? 1 : 0);
    insert.bind (":TAGHASH", (int64_t) stringHash (tag.getName()));
    insert.bind (":FOLDER", sqlText (folder.getFullPathName()));
    insert.bind (":FILESIZE", (int64_t) item.getFileSize());
    insert.bind (":DATEADDED", (int64_t) created);
    insert.exec();
}

void LocalDataService::addTagToFile (const AudioLibraryItem& item, const TagNode::Ptr& tag)
{
    // Only stored tags have rows: one that exists only in memory has no id to link.
    if (tag == nullptr || tag->getId() < 0)
    {
        log ("LocalDataService:: Exception add tag to item : not a stored tag");
        return;
    }

    try
    {
        auto writer = getDatabase();
        TagSavepoint transaction (*this, "addTagToFile");
        insertFileTagRow (item, *tag);
        addToUseCount (tag->getId(), 1);
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Exception add tag to item : " + juce::String (e.what()));
        return;
    }

    tagsModel->addFileTag (item.getListId(), tag->getId());
}

bool LocalDataService::retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId)
{
    const auto root = source.getRoot();
    const auto folder = file.getParentDirectory();
    const auto relativeFolder = relativeFolderPath (folder, root);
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

        // The new rows repeat the file's stored length and loop flag, so its
        // tag rows never disagree with its files row.
        std::optional<double> length = -1.0;
        int loop = 0;
        {
            SQLite::Statement stored (writer.database(), "SELECT length, loop FROM files WHERE id = ?");
            stored.bind (1, fileId);

            if (stored.executeStep())
            {
                length = stored.getColumn (0).isNull() ? std::nullopt : std::optional<double> (stored.getColumn (0).getDouble());

                loop = stored.getColumn (1).getInt();
            }
        }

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
            insert.bind (":FILEPATH", sqlText (relativeFolder));
            insert.bind (":FILENAME", sqlText (file.getFileName()));
            insert.bind (":SOURCEID", source.getId());
            if (length.has_value())
                insert.bind (":LENGTH", *length);
            else
                insert.bind (":LENGTH");

            insert.bind (":LOOP", loop);
            insert.bind (":TAGHASH", (int64_t) stringHash (tag->getName()));
            insert.bind (":FOLDER", sqlText (folder.getFullPathName()));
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
        SQLite::Statement convert (db, sqlText ("UPDATE file_tags SET tag_id = ?1, tag_hash = (SELECT tag_hash FROM tags WHERE id = ?1) "
                                             "WHERE tag_id = 0 AND file_id IN (SELECT id FROM " + ids + ") "
                                             "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND o.tag_id = ?1)"));
        convert.bind (1, tagId);
        converted = convert.exec();
    }

    SQLite::Statement insert (db, sqlText ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) "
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
    SQLite::Statement convert (db, sqlText ("UPDATE file_tags SET tag_id = 0, tag_hash = ?2 "
                                         "WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ") "
                                         "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND (o.tag_id = 0 "
                                         "OR (o.tag_id <> ?1 AND o.tag_id IN (SELECT id FROM tags WHERE id > 0 AND IFNULL(type, 0) NOT IN ("
                                         + notRealTagTypes() + ")))))"));
    convert.bind (1, tagId);
    convert.bind (2, (int64_t) stringHash (untaggedTagName));
    const auto untagged = convert.exec();

    SQLite::Statement remove (db, sqlText ("DELETE FROM file_tags WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ")"));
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
        taken.bind (1, sqlText (name));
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
            SQLite::Statement purge (writer.database(), sqlText ("DELETE FROM " + juce::String (table) + " WHERE tag_id IN "
                                                              "(SELECT id FROM tags WHERE deleted = 1 AND (name = ? OR tag_hash = ?))"));
            purge.bind (1, sqlText (name));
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
                      ThreadWithModal::okButtonFlag, true, {}, {}, ThreadWithModal::overlayWidth, ThreadWithModal::overlayMinHeight);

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
                                 sqlText ("SELECT file_id FROM (SELECT file_id, tag_id, COUNT(*) AS c FROM file_tags WHERE tag_id NOT IN ("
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
        remove.bind (":NAME", sqlText (name));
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
        writer.database().exec (sqlText ("DELETE FROM tag_excludes WHERE deleted = 1 AND tag_id >= " + juce::String (firstUserTagId)));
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
        SQLite::Statement nameQuery (db, sqlText ("SELECT tag_id, name FROM tag_names WHERE deleted = 1 AND " + userRange));

        while (nameQuery.executeStep())
            names.emplace_back (intOf (nameQuery.getColumn (0)), textOf (nameQuery.getColumn (1)));

        SQLite::Statement excludeQuery (db, sqlText ("SELECT tag_id, exclude FROM tag_excludes WHERE deleted = 1 AND " + userRange));

        while (excludeQuery.executeStep())
            excludes.emplace_back (intOf (excludeQuery.getColumn (0)), textOf (excludeQuery.getColumn (1)));

        writer.statement (StatementId::restoreUserTags).exec();
        db.exec (sqlText ("UPDATE tag_names SET deleted = 0 WHERE " + userRange));
        db.exec (sqlText ("UPDATE tag_excludes SET deleted = 0 WHERE " + userRange));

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
        db.exec (sqlText ("UPDATE file_tags SET tag_id = tag_id + " + juce::String (shiftedFileTagIdOffset)));
        writer.statement (StatementId::relinkFileTagsByHash).exec();

        // Rows whose tag left the dictionary point at no tag; a file left with
        // nothing but such rows (or store rows) gets its Untagged row back.
        SQLite::Statement orphans (db, sqlText ("SELECT f.id FROM files AS f WHERE NOT EXISTS (SELECT 1 FROM file_tags AS ft JOIN tags AS t "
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
