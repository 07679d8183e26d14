#include "database/LocalDataService.h"

#include "database/MigrationService.h"
#include "database/StringHash.h"
#include "indexing/TagsModel.h"
#include "online/PackContentsItem.h"
#include "state/DownloadStatus.h"
#include "state/FavouritesModel.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SampleFile.h"
#include "ui/shell/MainLog.h"

#include <VexaBinaryData.h>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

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
// Library items: favourites, recent files, file properties, user products,
// per-sample settings and library files

namespace
{
    constexpr int idBatchSize = 500;
    constexpr int constraintViolation = SQLITE_CONSTRAINT;
    constexpr const char* untaggedTagName = "Untagged";
    constexpr const char* rootRelativePath = ".";

    std::string text (const juce::String& s) { return s.toStdString(); }

    juce::String columnText (const SQLite::Column& column)
    {
        return juce::String::fromUTF8 (column.getText());
    }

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
            SQLite::Statement statement (db, text (makeSql (placeholders (batch.size()))));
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
    juce::String relativeFolderPath (const juce::File& folder, const juce::File& root)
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
    auto& model = *itemsFavourites;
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
        statement.bind (2, text (property));
        statement.bind (3, text (value));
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
            properties.emplace (columnText (statement.getColumn (1)), columnText (statement.getColumn (2)));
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
            products[columnText (statement.getColumn (0))].push_back ((juce::int64) statement.getColumn (1).getInt64());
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
    const auto relativePath = relativeFolderPath (folder, source.getRoot());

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
            insertFile.bind (":PATH", text (relativePath));
            insertFile.bind (":STATUS", (int) DownloadStatus::local);
            insertFile.bind (":TIMESTAMP", lastWritten);
            insertFile.bind (":SOURCEID", source.getId());
            insertFile.bind (":NAME", text (name));
            insertFile.bind (":LENGTH", -1);
            insertFile.bind (":LOOP", 0);
            insertFile.bind (":FOLDER", text (folderPath));
            insertFile.bind (":FILESIZE", size);
            insertFile.bind (":DATEADDED", created);
            insertFile.exec();

            fileId = (int) writer.database().getLastInsertRowid();

            auto insertTagRow = [&] (int tagId, juce::int64 tagHash)
            {
                auto& insertTag = writer.statement (StatementId::insertFileTag);
                insertTag.bind (":FILEID", fileId);
                insertTag.bind (":TAGID", tagId);
                insertTag.bind (":FILEPATH", text (relativePath));
                insertTag.bind (":FILENAME", text (name));
                insertTag.bind (":SOURCEID", source.getId());
                insertTag.bind (":LENGTH", -1);
                insertTag.bind (":LOOP", 0);
                insertTag.bind (":TAGHASH", (int64_t) tagHash);
                insertTag.bind (":FOLDER", text (folderPath));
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

        auto& tags = *itemsTagsModel;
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
        for (const auto& source : itemsLibraryState->getSources())
        {
            const auto relativePath = relativeFolderPath (folder, source->getRoot());

            if (relativePath.isEmpty())
                continue;

            inSomeSource = true;
            log ("LocalDataService:: Checking file exists with relative path " + relativePath);

            auto writer = getDatabase();
            auto& statement = writer.statement (StatementId::countFilesAtPathInSource);
            statement.bind (1, text (relativePath));
            statement.bind (2, text (name));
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

    for (const auto& source : itemsLibraryState->getSourcesOverlapping (folder))
    {
        const auto relativePath = relativeFolderPath (folder, source->getRoot());

        if (relativePath.isEmpty())
            continue;

        auto writer = getDatabase();
        auto& statement = writer.statement (StatementId::selectFileId);
        statement.bind (":SOURCEID", source->getId());
        statement.bind (":NAME", text (file.getFileName()));
        statement.bind (":PATH", text (relativePath));

        if (statement.executeStep())
            return statement.getColumn (0).getInt();
    }

    throw std::runtime_error (text ("File path not found in database for " + file.getFullPathName()));
}

juce::String LocalDataService::getItemRelativePath (const SampleFile& item)
{
    try
    {
        const auto root = itemsLibraryState->getSourceRoot (item.getSourceId());
        return relativeFolderPath (item.getFile().getParentDirectory(), root);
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
        statement.bind (":HASH", text (juce::String (hash)));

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

void LocalDataService::log (const juce::String& text) const
{
    mainLog->log (text);
}

} // namespace vexa
