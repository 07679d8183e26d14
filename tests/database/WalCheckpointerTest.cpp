#include "database/LocalDataService.h"
#include "database/WalCheckpointer.h"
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

} // namespace vexa
