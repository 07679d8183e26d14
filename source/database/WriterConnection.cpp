/*
 * Holds one SQLite connection that many threads share, and hands it out through Access objects
 * that keep a recursive mutex locked while they live. SQL texts go into a catalogue first; after
 * connect() they are compiled into slots by the same ids, and Access::statement() gives out a slot
 * ready for new bindings. Opening also installs the journal's hooks and starts the background
 * checkpointer, and closing undoes this in the reverse order of dependence. Savepoints and the
 * data version read use cached statements of their own, which are dropped along with the
 * catalogue's.
 */
#include "database/WriterConnection.h"

#include "database/WriteJournal.h"

#include "database/StorageHelpers.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace vexa
{

namespace
{
    SQLite::Exception notOpenError()
    {
        return SQLite::Exception ("the sample database is not open", SQLITE_MISUSE);
    }
}

WriterConnection::WriterConnection (MainLog& log) : mainLog (log) {}

WriterConnection::~WriterConnection()
{
    // Done here rather than left to the members' destructors, so that the teardown runs under the
    // lock and in the order disconnect() keeps.
    disconnect();
}

void WriterConnection::define (std::initializer_list<Definition> definitions)
{
    for (const auto& definition : definitions)
    {
        // The id is the array index itself, so it must be below numStatementIds. The assertion
        // works in debug builds only; elsewhere a second definition replaces the first.
        auto& slot = catalogue[(size_t) definition.id];
        jassert (slot.isEmpty());
        slot = definition.sql;
    }
}

juce::String WriterConnection::getSql (StatementId id) const
{
    return catalogue[(size_t) id];
}

//==============================================================================
WriterConnection::Access::Access (WriterConnection& owner)
    : connection (&owner), lock (owner.mutex)
{
}

// The lock may not have been gained when this returns. tryAccess() checks that before it lets the
// object out.
WriterConnection::Access::Access (WriterConnection& owner, std::try_to_lock_t)
    : connection (&owner),
      lock (owner.mutex, std::try_to_lock)
{
}

bool WriterConnection::Access::isConnected() const noexcept
{
    return connection->connection != nullptr;
}

SQLite::Database& WriterConnection::Access::database() const
{
    if (connection->connection == nullptr)
        throw notOpenError();

    return *connection->connection;
}

SQLite::Statement& WriterConnection::Access::statement (StatementId id) const
{
    auto& slot = connection->statements[(size_t) id];

    // A slot is null until prepare() has filled it and again after finalizeStatements(), even
    // though its SQL is still in the catalogue.
    if (slot == nullptr)
        throw SQLite::Exception ("statement not prepared: " + connection->getSql (id).toStdString(), SQLITE_MISUSE);

    // tryReset: a plain reset would rethrow the error of the statement's last run.
    slot->tryReset();
    // A reset keeps the old bindings. Once cleared, a parameter the caller doesn't bind reads as
    // NULL rather than as the value of the last run.
    slot->clearBindings();
    return *slot;
}

WriterConnection::Access WriterConnection::access()
{
    return Access (*this);
}

std::optional<WriterConnection::Access> WriterConnection::tryAccess()
{
    // The mutex is recursive, so a thread that already holds an Access succeeds here; only another
    // thread's hold makes this come back empty.
    Access attempt (*this, std::try_to_lock);

    if (! attempt.lock.owns_lock())
        return std::nullopt;

    // Moves the held lock into the result, so the writer stays locked without a gap.
    return attempt;
}

//==============================================================================
bool WriterConnection::connect (const juce::File& databaseFile)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    if (connection != nullptr)
    {
        // One writer serves one file: a second file asked of it while it holds
        // the first is refused, never answered with the first file's data.
        if (databaseFile.getFullPathName() != path.getFullPathName())
        {
            log ("LocalDataService:: DB already open on another file, not opening " + databaseFile.getFullPathName());
            return false;
        }

        log ("LocalDataService:: DB already open.");
        return true;
    }

    try
    {
        // A missing file is created, so its absence is no failure. When another connection holds a
        // lock on the file, a statement waits up to 250 ms before it fails as busy.
        connection = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(),
                                                         SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_FULLMUTEX,
                                                         busyTimeoutMs);
        // In WAL mode the log is synced at checkpoints rather than at every
        // commit, and checkpoints run on a thread of their own: the file stays
        // consistent through a crash and the message thread's many small
        // commits never wait for the disk.
        try
        {
            connection->exec ("PRAGMA synchronous=NORMAL;");
        }
        catch (const std::exception&)
        {
            // A file that isn't a usable database fails here too; its own check says why.
        }

        if (journal != nullptr)
            journal->attach (connection->getHandle());

        // The checkpointer keeps the raw handle and takes the connection's only commit hook, so it
        // also gets the journal to pass commits on to. It has to be detached before the connection
        // is closed.
        checkpointer.attach (connection->getHandle(), databaseFile, journal);
        // Set only once the open has succeeded, and kept after disconnect(), so getPath() then
        // still names the last file opened.
        path = databaseFile;

        log ("LocalDataService:: Opened DB at : " + databaseFile.getFullPathName());
        return true;
    }
    catch (const std::exception& e)
    {
        // SQLite's extended code tells one I/O failure from another.
        const auto* sqlite = dynamic_cast<const SQLite::Exception*> (&e);
        log ("LocalDataService:: DB exception: " + juce::String (e.what())
             + (sqlite != nullptr ? " (" + juce::String (sqlite->getExtendedErrorCode()) + ")" : juce::String()));
        // A null connection is how the other methods tell that nothing is open, and it lets a
        // later connect() try again.
        connection.reset();
        return false;
    }
}

void WriterConnection::disconnect()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    // Goes first because it removes its hook through the handle and waits for a running
    // checkpoint. The caller must not hold holdOffCheckpoints() here: the checkpoint thread could
    // be waiting for that lock while this waits for the thread. The statements follow, since
    // SQLite won't close a connection that still has some.
    checkpointer.detach();
    finalizeStatements();
    connection.reset();
}

std::optional<juce::int64> WriterConnection::tryReadDataVersion()
{
    std::unique_lock<std::recursive_mutex> lock (mutex, std::try_to_lock);
    return lock.owns_lock() ? readDataVersionLocked() : std::nullopt;
}

std::optional<juce::int64> WriterConnection::readDataVersionLocked()
{
    if (connection == nullptr)
        return std::nullopt;

    try
    {
        // Prepared once: every search's catch-up asks, and preparing it again
        // each time was half of the read.
        if (dataVersion == nullptr)
            dataVersion = std::make_unique<SQLite::Statement> (*connection, "PRAGMA data_version");

        std::optional<juce::int64> version;
        if (dataVersion->executeStep())
            version = dataVersion->getColumn (0).getInt64();
        // Ends the statement once its value has been copied out; left on its row it would count as
        // running until the next read.
        dataVersion->tryReset();
        return version;
    }
    catch (const std::exception&)
    {
        // Drops the failed statement, so the next call compiles a new one; the caller just gets no
        // version.
        dataVersion.reset();
    }

    return std::nullopt;
}

juce::File WriterConnection::getPath() const
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    return path;
}

// SQLite reads the file's content only at the first query, so a file that isn't a database opens
// without complaint and fails here. No tables gives false with isEmptyDatabase set; tables with
// appmeta among them give false; tables without it give true. isEmptyDatabase is left untouched
// when the file is read-only or can't be read.
bool WriterConnection::isUnusableFile (bool& isEmptyDatabase)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    const auto pathName = path.getFullPathName();

    try
    {
        if (connection == nullptr)
            throw notOpenError();

        juce::StringArray tables;
        SQLite::Statement query (*connection, "SELECT name FROM sqlite_master WHERE type='table'");

        while (query.executeStep())
            tables.add (storage::textOf (query.getColumn (0)));

        // SQLite falls back to read-only access when the system forbids writing, so a successful
        // open doesn't prove that the file can be written.
        if (sqlite3_db_readonly (connection->getHandle(), "main") == 1)
        {
            log ("LocalDataService:: DB file is read-only, not opening it: " + pathName);
            return true;
        }

        isEmptyDatabase = tables.isEmpty();

        if (! isEmptyDatabase && ! tables.contains ("appmeta"))
        {
            log ("LocalDataService:: DB file is not a sample database, not opening it: " + pathName);
            return true;
        }

        return false;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: DB file can't be read, not opening it: " + pathName + " : " + juce::String (e.what()));
        return true;
    }
}

void WriterConnection::removeTempTables()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);
    log ("LocalDataService:: removing temp tables");

    try
    {
        if (connection == nullptr)
            throw notOpenError();

        // Names are gathered first and the query is finalised at the end of its block, because
        // SQLite refuses to drop a table while a SELECT is still running on the connection.
        juce::StringArray names;

        {
            // Only the selection tables: "temp_" itself, not any name with "temp" and one more character.
            SQLite::Statement query (*connection, "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE 'temp\\_%' ESCAPE '\\';");

            while (query.executeStep())
                names.add (storage::textOf (query.getColumn (0)));
        }

        for (const auto& name : names)
        {
            const auto sql = "DROP TABLE " + storage::quoteIdentifier (name);
            log ("LocalDataService:: " + sql);
            // The first failure ends the loop and is logged below; the tables after it stay.
            connection->exec (sql.toStdString());
        }
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception removing stale temp tables " + juce::String (e.what()));
    }
}

//==============================================================================
void WriterConnection::prepare (StatementId id)
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    if (connection == nullptr)
        throw notOpenError();

    const auto& sql = catalogue[(size_t) id];

    if (sql.isEmpty())
        throw SQLite::Exception ("catalogue statement without SQL: " + std::to_string ((int) id), SQLITE_MISUSE);

    auto& slot = statements[(size_t) id];
    // Emptied before compiling: if the new SQL fails, the slot stays null and statement() throws
    // instead of running the old one.
    slot.reset();
    slot = std::make_unique<SQLite::Statement> (*connection, sql.toStdString());
}

void WriterConnection::prepareRange (StatementId first, StatementId last)
{
    // Both ends are included: ids 3 to 5 prepare 3, 4 and 5. An error leaves the earlier ones
    // prepared and the rest as they were.
    for (auto i = (int) first; i <= (int) last; ++i)
        prepare ((StatementId) i);
}

// References obtained from statement() are dead after this. The catalogue keeps its SQL, so the
// statements can be prepared again on the same or a new connection.
void WriterConnection::finalizeStatements()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    for (auto& statement : statements)
        statement.reset();

    transactionStatements.clear();
    dataVersion.reset();
}

void WriterConnection::resetStatements()
{
    const std::lock_guard<std::recursive_mutex> lock (mutex);

    for (auto& statement : statements)
        if (statement != nullptr)
            statement->tryReset();

    for (auto& [sql, statement] : transactionStatements)
        statement->tryReset();
}

//==============================================================================
void WriterConnection::savepoint (const juce::String& name)
{
    runPrepared ("SAVEPOINT " + storage::quoteIdentifier (name));
}

void WriterConnection::releaseSavepoint (const juce::String& name)
{
    // Releasing the outermost savepoint commits when no BEGIN came before it; releasing an inner
    // one only merges its changes into the level around it.
    runPrepared ("RELEASE " + storage::quoteIdentifier (name));
}

void WriterConnection::rollbackToSavepoint (const juce::String& name)
{
    // Held over both steps so that no other thread's write comes between them; runPrepared() takes
    // the same lock again, which the recursive mutex allows.
    auto writer = access();
    writer.database().exec (("ROLLBACK TO " + storage::quoteIdentifier (name)).toStdString());
    // ROLLBACK TO undoes the changes but leaves the savepoint open. Without this release, a
    // transaction it had started would stay open too.
    runPrepared ("RELEASE " + storage::quoteIdentifier (name));
}

void WriterConnection::runPrepared (const juce::String& sql)
{
    // Savepoints open and close around every file a scan stores and every
    // result an analysis writes: compiled once, not at each use.
    auto writer = access();
    auto& statement = transactionStatements[sql];

    if (statement == nullptr)
        statement = std::make_unique<SQLite::Statement> (writer.database(), sql.toStdString());

    statement->reset();
    statement->exec();
}

void WriterConnection::log (const juce::String& text) const
{
    mainLog.log (text);
}

} // namespace vexa
