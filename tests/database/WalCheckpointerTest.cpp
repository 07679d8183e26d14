#include "database/LocalDataService.h"
#include "database/WalCheckpointer.h"
#include "database/WriteJournal.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "support/ProcessThreads.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#if defined(__linux__)
 #include <pthread.h>
 #include <sched.h>
#endif

namespace vexa
{

namespace
{
    // Enough 64 KiB rows, one commit each, for several checkpoints' worth of log.
    constexpr int commits = 300;
    constexpr int rowBytes = 65536;
    constexpr juce::int64 writtenBytes = (juce::int64) commits * rowBytes;

    // A database in write-ahead log mode, in a folder of its own.
    struct LogDatabase
    {
        test::TempFolder folder;
        juce::File file = folder / "wal.db3";
        SQLite::Database db { file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE };

        LogDatabase() { db.exec ("PRAGMA journal_mode=WAL"); }

        // Frames in the log, from its size (a 32-byte header, then 24 bytes before each page).
        int pagesInLog() const
        {
            const auto size = juce::File (file.getFullPathName() + "-wal").getSize();
            return size < 32 ? 0 : (int) ((size - 32) / (pageSize + 24));
        }

        const int pageSize = db.execAndGet ("PRAGMA page_size").getInt();
    };

    // The same with the checkpoint thread attached; it detaches before the
    // database closes.
    struct CheckpointedLog : LogDatabase
    {
        WalCheckpointer checkpointer;

        CheckpointedLog() { checkpointer.attach (db.getHandle(), file); }
    };

    void writeRows (SQLite::Database& db)
    {
        db.exec ("CREATE TABLE IF NOT EXISTS bulk (data BLOB)");

        for (int i = 0; i < commits; ++i)
            db.exec ("INSERT INTO bulk VALUES (zeroblob(" + std::to_string (rowBytes) + "))");
    }
}

TEST (WalCheckpointer, TheThreadCopiesTheLogIntoTheFileUntilDetached)
{
    CheckpointedLog wal;
    auto& db = wal.db;
    const auto& file = wal.file;
    auto& checkpointer = wal.checkpointer;

    // The hook replaces SQLite's own checkpoint on this connection, so only
    // the thread can have copied the log into the file.
    writeRows (db);

    ASSERT_TRUE (test::waitUntil ([&] { return checkpointer.getCheckpointCount() > 0
                                               && file.getSize() > writtenBytes / 2; }, 20000))
        << "the checkpoint thread copies the log into the file";

    checkpointer.detach();
    const int afterDetach = checkpointer.getCheckpointCount();
    writeRows (db);
    EXPECT_EQ (checkpointer.getCheckpointCount(), afterDetach) << "detached, nothing more is done";
}

// Past the limit, a commit asks for a checkpoint only once the log has grown
// by a stretch since the last ask: commits one after another asked each for
// one of their few pages. Held off, none can start the log again meanwhile.
TEST (WalCheckpointer, CommitsOneAfterAnotherPastTheLimitAskForACheckpointOncePerStretchOfLog)
{
    CheckpointedLog wal;
    auto& checkpointer = wal.checkpointer;
    wal.db.exec ("CREATE TABLE small (data BLOB)");

    constexpr int stretches = 4;
    const int pagesPast = stretches * WalCheckpointer::pagesBetweenCheckpoints;
    {
        const auto held = checkpointer.holdOff();

        // A few pages a commit.
        while (wal.pagesInLog() < WalCheckpointer::pagesBeforeCheckpoint + pagesPast)
            wal.db.exec ("INSERT INTO small VALUES (zeroblob(3000))");
        EXPECT_GE (checkpointer.getCheckpointsAskedFor(), stretches);
        EXPECT_LE (checkpointer.getCheckpointsAskedFor(), stretches + 1);
    }

    ASSERT_TRUE (test::waitUntil ([&] { return checkpointer.getCheckpointCount() > 0; }, 20000));
}

// A log started again from its beginning asks again at the limit, however
// close to it the last ask was.
TEST (WalCheckpointer, ALogStartedAgainAsksForACheckpointAtTheLimitAgain)
{
    CheckpointedLog wal;
    auto& checkpointer = wal.checkpointer;
    wal.db.exec ("CREATE TABLE small (data BLOB)");

    for (int round = 1; round <= 2; ++round)
    {
        const auto held = checkpointer.holdOff();
        while (wal.pagesInLog() < WalCheckpointer::pagesBeforeCheckpoint + 4)
            wal.db.exec ("INSERT INTO small VALUES (zeroblob(3000))");
        EXPECT_EQ (checkpointer.getCheckpointsAskedFor(), round);

        // Emptied: the next commit writes the log from its beginning.
        wal.db.exec ("PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_EQ (wal.pagesInLog(), 0);
    }
}

TEST (WalCheckpointer, TheWriterKeepsItsFileCurrentWithoutCheckpointingInACommit)
{
    test::TempFolder folder;
    const auto file = folder / "vexa.db3";
    juce::SharedResourcePointer<LocalDataService> writer;
    writer->close();
    ASSERT_TRUE (writer->open (file, true));

    writer->withWriter ([] (LocalDataService::WriterAccess& w) { writeRows (w.database()); });

    EXPECT_TRUE (test::waitUntil ([&] { return file.getSize() > writtenBytes / 2; }, 20000));
    writer->close();
}

// A connection has one commit hook: the journal and the checkpointer both
// need it, and one must not silently replace the other.
TEST (WalCheckpointer, TheWriterJournalsEveryCommitAndStillCheckpointsOnItsOwnThread)
{
    if (! WriteJournal::isSupported())
        GTEST_SKIP() << "this SQLite reports no row changes";

    test::TempFolder folder;
    const auto file = folder / "journal.db3";
    juce::SharedResourcePointer<MainLog> log;
    WriteJournal journal;
    WriterConnection writer (*log);
    writer.setJournal (&journal);
    ASSERT_TRUE (writer.connect (file));

    {
        auto access = writer.access();
        auto& db = access.database();
        db.exec ("PRAGMA journal_mode=WAL");
        db.exec ("CREATE TABLE files (id INTEGER PRIMARY KEY, data BLOB)");
        const auto before = journal.latestBatch();

        for (int i = 1; i <= commits; ++i)
            db.exec ("INSERT INTO files VALUES (" + std::to_string (i) + ", zeroblob(" + std::to_string (rowBytes) + "))");

        EXPECT_EQ (journal.latestBatch() - before, (uint64_t) commits) << "every commit closes one batch";
    }

    EXPECT_TRUE (test::waitUntil ([&] { return writer.getBackgroundCheckpointCount() > 0; }, 20000))
        << "the log is checkpointed by the thread, not inside a commit";
    writer.disconnect();
}

#if defined(__linux__)
namespace
{
    // The default file system of SQLite, watched: which class the checkpoint
    // thread is in whenever its connection opens or looks for a file.
    struct WatchedFileSystem
    {
        static inline sqlite3_vfs* base = nullptr;
        static inline sqlite3_vfs watched {};
        static inline std::atomic<int> calls { 0 }, callsInTheBackground { 0 };

        static void note()
        {
            char name[32] = {};
            pthread_getname_np (pthread_self(), name, sizeof (name));
            if (std::string (name) != "wal checkpoint")
                return;

            ++calls;
            if (sched_getscheduler (0) == SCHED_IDLE)
                ++callsInTheBackground;
        }

        static int open (sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
        {
            note();
            return base->xOpen (base, name, file, flags, outFlags);
        }

        static int access (sqlite3_vfs*, const char* name, int flags, int* result)
        {
            note();
            return base->xAccess (base, name, flags, result);
        }

        WatchedFileSystem()
        {
            base = sqlite3_vfs_find (nullptr);
            watched = *base;
            watched.zName = "watched";
            watched.xOpen = &open;
            watched.xAccess = &access;
            sqlite3_vfs_register (&watched, 1);
        }

        ~WatchedFileSystem()
        {
            sqlite3_vfs_unregister (&watched);
            sqlite3_vfs_register (base, 1);
        }
    };
}

// What wakes the checkpoint waits in the background class, so that a commit
// waking it keeps its core; the checkpoint itself, waiting or running, is in
// the ordinary one, since it holds locks every connection of the process
// takes, and in the background class any busy core would keep it from giving
// them back (nor could it leave that class again without privileges).
TEST (WalCheckpointer, ACheckpointRunsInTheOrdinaryClassAndIsWokenFromTheBackground)
{
    WatchedFileSystem watching;
    CheckpointedLog wal;
    auto& checkpointer = wal.checkpointer;
    writeRows (wal.db);

    ASSERT_TRUE (test::waitUntil ([&] { return checkpointer.getCheckpointCount() > 0; }, 20000));
    EXPECT_GT (WatchedFileSystem::calls.load(), 0) << "the checkpoint's connection was not seen";
    EXPECT_EQ (WatchedFileSystem::callsInTheBackground.load(), 0)
        << "of " << WatchedFileSystem::calls.load() << " calls of the checkpoint's connection, in the background class";

    const auto classOf = test::schedulingClassOfThread;
    EXPECT_EQ (classOf ("wal checkpoint"), SCHED_OTHER) << "the checkpoint waits in the ordinary class";
    EXPECT_EQ (classOf ("wal wake"), SCHED_IDLE) << "what wakes it waits in the background class";
    checkpointer.detach();
    // A joined thread's entry can outlast the join for a moment, until the
    // kernel has reaped it.
    EXPECT_TRUE (test::waitUntil ([&] { return classOf ("wal wake") == -1; }, 5000))
        << "detached, its threads are gone";
}
#endif

} // namespace vexa
