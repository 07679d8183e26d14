#include "database/WriterLifecycle.h"

#include "database/DatabaseIntegrityCheck.h"
#include "database/MigrationService.h"
#include "database/WriterSavepoint.h"

#include <VexaBinaryData.h>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <optional>

namespace vexa
{

WriterLifecycle::WriterLifecycle (WriterConnection& connectionToUse, AppMetaStore& appMetaToUse, SourceStore& sourcesToUse,
                                  MainLog& log, std::function<void()> resetFactoryTagsToUse)
    : connection (connectionToUse),
      appMeta (appMetaToUse),
      sources (sourcesToUse),
      mainLog (log),
      resetFactoryTags (std::move (resetFactoryTagsToUse))
{
}

WriterLifecycle::~WriterLifecycle()
{
    auto writer = connection.access();
    closeOpenedConnection();
}

bool WriterLifecycle::open (const juce::File& databaseFile, bool migrate)
{
    auto writer = connection.access();
    const bool wasOpen = writer.isConnected();
    const bool fileExisted = databaseFile.getFullPathName().isNotEmpty() && databaseFile.existsAsFile();

    // A first open that fails lets go of the file again, so nothing holds it and
    // the next start-up begins afresh.
    const auto fail = [this, wasOpen]
    {
        if (! wasOpen)
            closeConnection();

        return false;
    };

    if (! connection.connect (databaseFile))
        return false;

    bool isEmptyDatabase = false;

    if (connection.isUnusableFile (isEmptyDatabase))
        return fail();

    if (! wasOpen)
        connection.removeTempTables();

    migrationService = std::make_unique<MigrationService> (connection, *this, appMeta, sources, mainLog);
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
        connection.prepare (StatementId::replaceAppMeta);
        connection.prepare (StatementId::selectAppMeta);
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't prepare app meta statements: " + juce::String (e.what()));
        return fail();
    }

    if (! appMeta.load (false))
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
        connection.finalizeStatements();
        return fail();
    }

    if (factoryTagResetPending)
    {
        resetFactoryTags();
        factoryTagResetPending = false;
    }

    openFlag = true;
    return true;
}

void WriterLifecycle::close()
{
    auto writer = connection.access();
    closeOpenedConnection();
    openFlag = false;
    appMeta.clear();
}

void WriterLifecycle::releaseStatements()
{
    connection.finalizeStatements();
}

void WriterLifecycle::closeConnection()
{
    migrationService.reset();
    connection.disconnect();
}

// A file this writer opened whole and closes cleanly needs no reading through
// at the next start-up, as long as nothing else changes it meanwhile.
void WriterLifecycle::closeOpenedConnection()
{
    const auto path = connection.getPath();
    const bool wasOpen = openFlag && connection.access().isConnected();
    closeConnection();

    if (wasOpen)
        DatabaseIntegrityCheck::noteCleanClose (path);
}

// Runs the schema script. Pragmas run first, on their own; the tables, the
// version row and the indices then go in one transaction, so a failure leaves
// a file without tables, which the next open creates again.
bool WriterLifecycle::createNewDatabase()
{
    log ("LocalDataService:: Creating New Database.");

    auto writer = connection.access();
    const auto script = juce::String::fromUTF8 (VexaBinaryData::createdb_sql, VexaBinaryData::createdb_sqlSize);
    int version = 0;

    try
    {
        std::optional<WriterSavepoint> transaction;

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

            if (! transaction.has_value() && ! line.startsWithIgnoreCase ("PRAGMA"))
                transaction.emplace (connection, "createDatabase");

            log ("LocalDataService:: DB " + line);
            writer.database().exec (line.toStdString());
        }

        if (! transaction.has_value())
            transaction.emplace (connection, "createDatabase");

        if (version > 0)
            appMeta.writeDbVersion (version);

        if (! migrationService->createIndices())
            throw SQLite::Exception ("the indices could not be created", SQLITE_ERROR);

        transaction->commit();
        return true;
    }
    catch (const std::exception& e)
    {
        // Rolled back as the transaction went out of scope.
        log ("LocalDataService:: Create Table exception: " + juce::String (e.what()));
        return false;
    }
}

bool WriterLifecycle::migrateDatabase()
{
    const auto current = appMeta.getDbVersion();
    const auto reached = migrationService->migrate (current);

    if (! reached.has_value())
    {
        // Rolled back: the table holds what it held before, the copy follows.
        appMeta.load (true);
        return false;
    }

    if (*reached == current)
        return current > schemaVersion || migrationService->createIndices();

    factoryTagResetPending = factoryTagResetPending || migrationService->needsFactoryTagReset();
    appMeta.noteMigratedVersion (*reached);
    return true;
}

bool WriterLifecycle::checkJournalSize (bool checkpointIfLarge)
{
    auto writer = connection.access();

    if (! writer.isConnected())
        return false;

    const auto databaseFileName = writer.database().getFilename();
    const juce::File journal (juce::String::fromUTF8 (databaseFileName.c_str()) + "-wal");

    if (! journal.existsAsFile() || journal.getSize() <= walSizeLimitBytes)
        return false;

    if (checkpointIfLarge)
    {
        // No statement of the writer may hold the log while it is truncated; the
        // writer lock keeps every user out until the statements are back.
        releaseStatements();

        // On the writer's own connection: a log emptied by any other one reads,
        // to the writer too, as a change to the database, and the search index
        // would be loaded again with no row changed. Without waiting on readers,
        // as the writer is held meanwhile: one still reading makes it fail.
        auto& database = writer.database();

        try
        {
            const auto noBackgroundCheckpoint = connection.holdOffCheckpoints();
            database.setBusyTimeout (0);
            SQLite::Statement checkpoint (database, "PRAGMA wal_checkpoint(TRUNCATE);");

            if (checkpoint.executeStep() && checkpoint.getColumn (0).getInt() == 1)
                log ("LocalDataService::checkJournalSize: WAL checkpoint failed!");
        }
        catch (const std::exception& e)
        {
            log ("LocalDataService::checkJournalSize: " + juce::String (e.what()));
        }

        database.setBusyTimeout (WriterConnection::busyTimeoutMs);

        // Prepared again even when the checkpoint failed, so storage keeps working.
        open (connection.getPath(), false);
    }

    return true;
}

//==============================================================================
void WriterLifecycle::prepareSourceRemovalStatements()
{
    auto writer = connection.access();

    for (auto id : { StatementId::deleteSourceFileTags, StatementId::deleteSourceSampleMeta, StatementId::deleteSourceFiles,
                     StatementId::deleteSourceFolders, StatementId::deleteSource, StatementId::recountAllTagUse,
                     StatementId::deleteOrphanFavourites })
        connection.prepare (id);
}

void WriterLifecycle::prepareStatements()
{
    auto writer = connection.access();
    connection.prepareRange (StatementId::replaceFileSource, StatementId::selectSourceIdsByHash);
    prepareAnalysisStatements();
}

void WriterLifecycle::prepareAnalysisStatements()
{
    auto writer = connection.access();
    connection.prepareRange (StatementId::updateFileAnalysis, StatementId::upsertAnalysisSampleMeta);
}

void WriterLifecycle::log (const juce::String& text) const
{
    mainLog.log (text);
}

} // namespace vexa
