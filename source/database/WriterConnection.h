#pragma once

#include "database/StatementId.h"
#include "database/WalCheckpointer.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <array>
#include <map>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>

namespace vexa
{

class WriteJournal;

// The writer's one read-write connection, the re-entrant lock that serialises
// every use of it, and the catalogue of statements prepared on it. Any thread:
// code runs SQL only while it holds an Access, which holds the lock for its
// life, so no statement is ever prepared again or released while another
// thread runs it. The stores define the SQL of their catalogue entries when
// they are made; the statements are prepared at every open.
class WriterConnection
{
public:
    explicit WriterConnection (MainLog& log);
    ~WriterConnection();

    struct Definition
    {
        StatementId id;
        juce::String sql;
    };

    // Gives catalogue entries their SQL; each id is defined once.
    void define (std::initializer_list<Definition> definitions);
    juce::String getSql (StatementId id) const;

    //==============================================================================
    // Keep an Access only as long as the work needs it: never keep a catalogue
    // statement, or one of your own on this connection, beyond it; never wait
    // for another thread while holding it; and don't open, close or release
    // the statements while stepping one.
    class Access
    {
    public:
        Access (Access&&) noexcept = default;
        Access& operator= (Access&&) = delete;

        // False before the first open and after close.
        bool isConnected() const noexcept;

        // The connection; throws SQLite::Exception when there is none, so an
        // operation takes its own error path.
        SQLite::Database& database() const;

        // A catalogue statement, reset and with its bindings cleared; throws
        // SQLite::Exception when it is not prepared (released or failed).
        SQLite::Statement& statement (StatementId id) const;

    private:
        friend class WriterConnection;
        explicit Access (WriterConnection& owner);
        Access (WriterConnection& owner, std::try_to_lock_t);

        WriterConnection* connection;
        std::unique_lock<std::recursive_mutex> lock;
    };

    Access access();

    // The access only when no other thread holds the writer: for the message
    // thread's periodic writes, which rather wait a tick than for a worker.
    std::optional<Access> tryAccess();

    //==============================================================================
    // Lifecycle of the connection. Each takes the lock itself.

    // Opens the file unless a connection is open already (then logs so and
    // keeps it). False, after a log line, when the file can't be opened.
    bool connect (const juce::File& databaseFile);
    // Statements first, connection last.
    void disconnect();
    // For a checkpoint of one's own: none of the background ones meanwhile.
    std::unique_lock<std::mutex> holdOffCheckpoints() { return checkpointer.holdOff(); }
    // Background checkpoints since the last connect; for tests and the log.
    int getBackgroundCheckpointCount() const noexcept { return checkpointer.getCheckpointCount(); }
    juce::File getPath() const;

    // A file that must not be written to: not an SQLite database, unreadable,
    // read-only, or a database that isn't ours. One without tables is empty.
    bool isUnusableFile (bool& isEmptyDatabase);
    // Drops the selection id tables left over from earlier runs.
    void removeTempTables();

    void prepare (StatementId id);
    void prepareRange (StatementId first, StatementId last);
    void finalizeStatements();
    // Ends any statement still running, e.g. one that failed with "busy".
    void resetStatements();

    //==============================================================================
    // Savepoints; errors reach the caller. Names are written as quoted identifiers.
    void savepoint (const juce::String& name);
    void releaseSavepoint (const juce::String& name);
    void rollbackToSavepoint (const juce::String& name);

    static constexpr int busyTimeoutMs = 250;

    //==============================================================================
    // The journal that hears of every file this connection changes; its hooks
    // are installed at every connect. Set before the first connect.
    void setJournal (WriteJournal* journalToFeed) noexcept { journal = journalToFeed; }

    // PRAGMA data_version of this connection: it changes only when another
    // connection has committed. Nothing when closed or, for the try form,
    // when another thread holds the writer lock.
    std::optional<juce::int64> tryReadDataVersion();

private:
    std::optional<juce::int64> readDataVersionLocked();
    void runPrepared (const juce::String& sql);

    void log (const juce::String& text) const;

    MainLog& mainLog;
    WriteJournal* journal = nullptr;
    mutable std::recursive_mutex mutex;
    juce::File path;
    std::unique_ptr<SQLite::Database> connection;
    WalCheckpointer checkpointer;
    std::array<juce::String, (size_t) numStatementIds> catalogue;
    std::array<std::unique_ptr<SQLite::Statement>, (size_t) numStatementIds> statements;
    // The savepoint statements, by their text (a few fixed names).
    std::map<juce::String, std::unique_ptr<SQLite::Statement>> transactionStatements;
    // PRAGMA data_version, kept between reads and reset after each.
    std::unique_ptr<SQLite::Statement> dataVersion;

    JUCE_DECLARE_NON_COPYABLE (WriterConnection)
};

} // namespace vexa
