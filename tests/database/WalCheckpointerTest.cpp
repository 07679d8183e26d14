#include "database/LocalDataService.h"
#include "database/WalCheckpointer.h"
#include "database/WriteJournal.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace vexa
{

namespace
{
    // Enough 64 KiB rows, one commit each, for several checkpoints' worth of log.
    constexpr int commits = 300;
    constexpr int rowBytes = 65536;
    constexpr juce::int64 writtenBytes = (juce::int64) commits * rowBytes;

    void writeRows (SQLite::Database& db)
    {
        db.exec ("CREATE TABLE IF NOT EXISTS bulk (data BLOB)");

        for (int i = 0; i < commits; ++i)
            db.exec ("INSERT INTO bulk VALUES (zeroblob(" + std::to_string (rowBytes) + "))");
    }
}

TEST (WalCheckpointer, TheThreadCopiesTheLogIntoTheFileUntilDetached)
{
    test::TempFolder folder;
    const auto file = folder / "wal.db3";
    SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec ("PRAGMA journal_mode=WAL");

    WalCheckpointer checkpointer;
    checkpointer.attach (db.getHandle(), file);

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

} // namespace vexa
