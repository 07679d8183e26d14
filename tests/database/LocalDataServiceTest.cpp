/*
 * Exercises a SQLite-backed storage service from outside: a test opens it on a file in a temporary
 * folder, acts through its accessors, then compares the result with what a separate connection
 * reads from the same file. That second connection matters, since it sees committed data rather
 * than the service's in-memory copy. Many tests put the first service in an inner scope so that it
 * is gone before the file is inspected, altered or reopened. Log captures start after the setup
 * whose messages must not count. Files that can't be used are compared byte for byte before and
 * after the failed open.
 */
#include "database/LocalDataService.h"
#include "state/StringHash.h"
#include "state/DataFolder.h"
#include "support/DatabaseTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vexa
{

namespace
{
    struct LocalDataServiceTest : ::testing::Test
    {
        // Must stay above databaseFile: members are initialised in declaration order, and the path
        // is built from this folder.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        // Holds a reference for the whole test, so the shared log outlives the individual services
        // a test creates and drops.
        juce::SharedResourcePointer<MainLog> mainLog;
    };

    using Rows = std::vector<std::string>;

    // SQLite appends the suffix to the full file name, so vexa.db3 gives vexa.db3-wal. Swapping
    // the extension would miss the log.
    juce::File walOf (const juce::File& db) { return juce::File (db.getFullPathName() + "-wal"); }

    // Runs the call on a thread that can't override file permissions, so a
    // read-only file stays read-only even for root. False when that can't be arranged.
    bool runWithoutPermissionOverride (const std::function<void()>& call)
    {
        bool dropped = false;

        // Linux keeps capabilities per thread and the raw system calls change just the calling
        // one. The loss therefore ends with this worker, and the test's own thread keeps its
        // rights.
        std::thread worker ([&]
        {
            // A pid of 0 means the calling thread. Version 3 of the interface describes 64
            // capability bits as two 32-bit entries, hence the array of two below.
            __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
            __user_cap_data_struct data[2] {};

            if (syscall (SYS_capget, &header, data) != 0)
                return;

            // The three capabilities are numbered below 32, so all their bits are in the first
            // entry. Clearing the effective set is enough for the kernel's permission checks to
            // apply.
            data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
            dropped = syscall (SYS_capset, &header, data) == 0;

            if (dropped)
                call();
        });

        // The worker writes to dropped and uses call by reference, so it has to finish before this
        // function reads the result and returns.
        worker.join();
        return dropped;
    }

    // Compared element by element, so a new table must be added here in its sorted place. SQLite's
    // own sqlite_sequence is left out and checked by a separate query.
    const std::vector<std::string> schemaTables {
        "appmeta", "favourites", "file_info", "file_tags", "files", "filesources", "folders",
        "sample_meta", "saved_searches", "tag_excludes", "tag_names", "tags", "user_products"
    };
}

TEST_F (LocalDataServiceTest, ANewFileGetsTheWholeSchemaInWalModeAndOnlyItsVersionRow)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        EXPECT_TRUE (service.isOpen());
        EXPECT_EQ (service.appMeta().getDbVersion(), 26);
        EXPECT_EQ (service.appMeta().get ("dbversion"), "26");
    }

    EXPECT_EQ (test::tableNames (databaseFile), schemaTables);
    // SQLite creates this table by itself once some table is declared with AUTOINCREMENT.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name FROM sqlite_master WHERE name LIKE 'sqlite%' AND type='table'"),
               std::vector<std::string> { "sqlite_sequence" });
    EXPECT_EQ (test::indexNames (databaseFile).size(), 24u);
    // WAL mode is stored in the database file, so a fresh connection reports it even after the
    // service is gone.
    EXPECT_EQ (test::queryText (databaseFile, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name, value FROM appmeta"), std::vector<std::string> { "dbversion|26" });
}

TEST_F (LocalDataServiceTest, OpeningAnExistingCurrentFileAgainChangesNothing)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        service.appMeta().set ("ask_key_scan", "0");
    }

    // Takes in the schema text as well as the rows. The rowid is included because a row deleted
    // and written again with the same text may come back under another number.
    const auto dump = [this]
    {
        std::vector<std::string> all = test::queryRows (databaseFile, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        for (const auto& row : test::queryRows (databaseFile, "SELECT rowid, name, value FROM appmeta"))
            all.push_back (row);
        return all;
    };

    const auto before = dump();

    // On a file already at the current version, both values of the flag must leave schema and rows
    // alone.
    for (const bool migrate : { true, false })
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, migrate));
        EXPECT_EQ (service.appMeta().get ("ask_key_scan"), "0");
    }

    EXPECT_EQ (dump(), before);
    EXPECT_FALSE (juce::File (databaseFile.getFullPathName() + "-journal").exists());
}

TEST_F (LocalDataServiceTest, AnEmptyAppMetaTableGetsItsDefaults)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
    }

    // The temporary connection is closed at the end of this statement, before the service opens
    // the file.
    test::openDirectly (databaseFile).exec ("DELETE FROM appmeta");

    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, false));
    EXPECT_EQ (service.appMeta().get ("tags"), "0");
    // The bound doesn't fit in 32 bits, so the value has to be read as a 64-bit integer.
    EXPECT_GT (service.appMeta().get ("lastUpdated").getLargeIntValue(), juce::int64 (1600000000000));
    EXPECT_EQ (service.appMeta().get ("missing"), "");
    // Two rows account for tags and lastUpdated: asking for a missing name stores nothing, and
    // dbversion isn't put back.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM appmeta"), "2");
}

TEST_F (LocalDataServiceTest, AppMetaWritesReachTableAndCopy)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    service.appMeta().set ("downloaded_products", "12,34");
    EXPECT_EQ (service.appMeta().get ("downloaded_products"), "12,34");
    // Another connection sees committed data only, so set() must have finished its write by the
    // time it returns.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM appmeta WHERE name='downloaded_products'"), "12,34");
}

TEST_F (LocalDataServiceTest, StringHashAgreesInSqlAndCodeAlsoBeyondAscii)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    // The value agrees with multiplying by 101 and adding the next code point: 97, then 97 * 101 +
    // 98 = 9895, then 9895 * 101 + 99 = 999494.
    EXPECT_EQ (stringHash (juce::String ("abc")), 999494);

    const juce::String names[] = { "abc", "", "Drum Machine", juce::CharPointer_UTF8 ("Caf\xc3\xa9 B\xc3\xa4ss \xe2\x99\xab"), "123" };

    service.withWriter ([&] (LocalDataService::WriterAccess& writer)
    {
        // SQLite registers custom functions per connection, so STRINGHASH has to be tried on the
        // service's own connection and not on one opened directly.
        SQLite::Statement query (writer.database(), "SELECT STRINGHASH(?), STRINGHASH(NULL), STRINGHASH(123)");

        for (const auto& name : names)
        {
            // SQLite refuses to bind to a statement that has been stepped and not reset, which is
            // its state after the first name.
            query.reset();
            // This overload makes SQLite copy the text, so the temporary string may go away before
            // the step.
            query.bind (1, name.toStdString());
            ASSERT_TRUE (query.executeStep());
            EXPECT_EQ (query.getColumn (0).getInt64(), stringHash (name)) << name;
            EXPECT_EQ (query.getColumn (1).getInt64(), 0);
            // The SQL function gets an integer here and must hash its decimal text, giving the
            // same result as the string "123".
            EXPECT_EQ (query.getColumn (2).getInt64(), stringHash (juce::String ("123")));
        }
    });

    // One step per code point, not per byte: "é" is 233.
    EXPECT_EQ (stringHash (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"))), 233);
}

TEST_F (LocalDataServiceTest, CatalogueStatementsComeBackResetAndUnbound)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    {
        // The references taken in this block point into the catalogue, so they must be out of use
        // before the statements are released below.
        auto writer = service.getDatabase();
        auto& insert = writer.statement (StatementId::replaceFavourite);
        insert.bind (1, 7);
        insert.exec();

        auto& select = writer.statement (StatementId::selectFavourites);
        ASSERT_TRUE (select.executeStep());
        EXPECT_EQ (select.getColumn (0).getInt(), 7);

        // Handed out again mid-step: starts over.
        auto& again = writer.statement (StatementId::selectFavourites);
        // There is a single favourite, so a statement that merely carried on from the previous
        // step would find no further row and return false.
        ASSERT_TRUE (again.executeStep());
        EXPECT_EQ (again.getColumn (0).getInt(), 7);
    }

    service.lifecycle().releaseStatements();
    // A released statement isn't prepared again on demand; asking for it throws until the next
    // open.
    EXPECT_THROW (service.getDatabase().statement (StatementId::selectFavourites), SQLite::Exception);

    // The service is still open on this file. Opening the same path again is allowed and is what
    // prepares the statements anew.
    ASSERT_TRUE (service.open (databaseFile, false));
    EXPECT_TRUE (service.getDatabase().statement (StatementId::selectFavourites).executeStep());
}

// Each store defines the SQL of its own catalogue entries: every entry has
// some, and none matches paths (or anything else) as a pattern.
TEST_F (LocalDataServiceTest, EveryCatalogueStatementIsPreparedAndNoneMatchesByPattern)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    auto writer = service.getDatabase();

    // The cast relies on the ids running from 0 to numStatementIds - 1 without gaps.
    for (int i = 0; i < numStatementIds; ++i)
    {
        const auto sql = juce::String (writer.statement ((StatementId) i).getQuery());
        EXPECT_TRUE (sql.isNotEmpty()) << i;
        EXPECT_FALSE (sql.containsIgnoreCase (" LIKE ")) << sql;
    }
}

TEST_F (LocalDataServiceTest, RollingBackToASavepointUndoesItsWritesAndEndsItsTransaction)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    // With no transaction running, a SQLite savepoint starts one. ROLLBACK TO alone would leave
    // both the savepoint and that transaction open, so rolling back here must also end them.
    service.writer().savepoint ("tagFiles");
    service.appMeta().set ("inside", "1");
    service.writer().rollbackToSavepoint ("tagFiles");

    // The same name is used again on purpose: nothing of the first savepoint may linger and
    // swallow the second write.
    service.writer().savepoint ("tagFiles");
    service.appMeta().set ("kept", "1");
    service.writer().releaseSavepoint ("tagFiles");

    // SQLite reports 1 only while no transaction is open, so both the rollback and the release
    // have ended theirs.
    EXPECT_EQ (sqlite3_get_autocommit (service.getDatabase().database().getHandle()), 1);
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name FROM appmeta WHERE name IN ('inside', 'kept')"), (Rows { "kept" }));
    EXPECT_THROW (service.writer().releaseSavepoint ("never begun"), SQLite::Exception);
}

TEST_F (LocalDataServiceTest, ClosingLetsGoOfTheFileAndAnOpenStartsAfresh)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    service.appMeta().set ("ask_key_scan", "0");
    service.close();

    EXPECT_FALSE (service.isOpen());
    // After close() the accessor can still be obtained, so callers have to check isConnected();
    // going on to database() throws.
    EXPECT_FALSE (service.getDatabase().isConnected());
    EXPECT_THROW (service.getDatabase().database(), SQLite::Exception);
    // The file still holds "0" at this point. The empty answer shows that the in-memory copy was
    // cleared along with the connection.
    EXPECT_EQ (service.appMeta().get ("ask_key_scan"), "");

    ASSERT_TRUE (databaseFile.deleteFile());
    ASSERT_TRUE (service.open (databaseFile, true));
    EXPECT_EQ (service.appMeta().get ("dbversion"), "26");
    EXPECT_EQ (service.appMeta().get ("ask_key_scan"), "");
}

TEST_F (LocalDataServiceTest, WhileOpenOnOneFileAnotherIsRefusedAndNothingReachesIt)
{
    const auto other = folder / "other.db3";
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    // Switching files takes a close() first. The refusal must come before SQLite touches the other
    // path, since opening it would create the file.
    EXPECT_FALSE (service.open (other, true));
    EXPECT_TRUE (service.isOpen());
    EXPECT_EQ (service.getDatabasePath(), databaseFile);
    EXPECT_FALSE (other.exists());

    service.appMeta().set ("ask_key_scan", "1");
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT value FROM appmeta WHERE name='ask_key_scan'"), Rows { "1" });

    service.close();
    ASSERT_TRUE (service.open (other, true));
    EXPECT_EQ (service.getDatabasePath(), other);
}

TEST_F (LocalDataServiceTest, WritesAndReopensFromManyThreadsAreSerialised)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    constexpr int threads = 6, perThread = 150;
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&service, t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                // The prepared statement is shared by all threads. Binding and executing must
                // happen within one withWriter call, or another thread could bind its own id in
                // between.
                service.withWriter ([&] (LocalDataService::WriterAccess& writer)
                {
                    auto& insert = writer.statement (StatementId::replaceFavourite);
                    // Gives each insert its own id: thread 2 at i = 5 writes 305, and together
                    // they cover 0 to 899. A replaced or lost row would thus show in the final
                    // count.
                    insert.bind (1, t * perThread + i);
                    insert.exec();
                });

                // Releasing and re-preparing every statement, as the journal
                // check does, while the others write and read.
                if (i % 50 == 0)
                {
                    // Release and reopen sit in one withWriter call, so no other thread can ask
                    // for a statement in between and get an exception. Each thread does this at i
                    // = 0, 50 and 100.
                    service.withWriter ([&] (LocalDataService::WriterAccess&)
                                        {
                        service.lifecycle().releaseStatements();
                        EXPECT_TRUE (service.open (service.getDatabasePath(), false)); });
                }
            }
        });

    // A reader stepping through many rows while the others write and
    // re-prepare every statement: none is replaced under it.
    std::atomic<bool> writersDone { false };
    // Needs no atomic, as the reader thread alone uses it.
    int rowsSeen = 0;
    std::thread reader ([&]
    {
        // Checks the flag after the pass, so the reader runs at least once even when the writers
        // finish first.
        do
        {
            service.withWriter ([&] (LocalDataService::WriterAccess& writer)
            {
                auto& query = writer.statement (StatementId::selectFavourites);
                int rows = 0;

                while (query.executeStep())
                    ++rows;

                // Rows are added and never removed here, so a lower count than last time would
                // mean the query was cut short or restarted under the reader.
                EXPECT_GE (rows, rowsSeen);
                rowsSeen = rows;
            });
        } while (! writersDone);
    });

    for (auto& worker : workers)
        worker.join();

    // Must be set before joining the reader, whose loop would otherwise never end, and after
    // joining the writers, so that it reads throughout their work.
    writersDone = true;
    reader.join();

    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM favourites"), std::to_string (threads * perThread));
}

TEST_F (LocalDataServiceTest, AFileThatCantBeUsedFailsTheOpenAndStaysAsItWas)
{
    // One unusable target. make receives a fresh path, prepares it and returns the path to open,
    // which can differ from the one given: the last case returns a child of a plain file. logged
    // is text the captured log must contain.
    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File&)> make;
        const char* logged;
    };

    // The service is destroyed when the lambda returns, so the caller overwrites a file that is no
    // longer open.
    const auto makeCurrentDatabase = [] (const juce::File& file)
    {
        LocalDataService service;
        EXPECT_TRUE (service.open (file, true));
    };

    const Case cases[] = {
        { "not a database", [] (const juce::File& f) { f.replaceWithText (juce::String::repeatedString ("My notes, not a database.\n", 50)); return f; },
          "can't be read" },
        { "corrupt", [&] (const juce::File& f)
          {
              makeCurrentDatabase (f);
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              // The first 100 bytes are SQLite's file header and stay intact. The file still looks
              // like a database, but the start of its schema page is damaged, so the failure
              // appears on reading.
              for (size_t i = 100; i < 400; ++i)
                  bytes[i] = (char) 0xa5;
              f.replaceWithData (bytes.getData(), bytes.getSize());
              return f;
          },
          "can't be read" },
        { "another program's database", [] (const juce::File& f)
          {
              // A sound SQLite file with foreign content. Readability isn't enough for the open to
              // succeed, and the service must not add its own tables.
              auto db = test::openDirectly (f, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
              db.exec ("CREATE TABLE contacts (name TEXT)");
              db.exec ("INSERT INTO contacts VALUES ('Ann')");
              return f;
          },
          "not a sample database" },
        { "a folder", [] (const juce::File& f) { f.createDirectory(); return f; }, "" },
        { "below a plain file", [] (const juce::File& f) { f.replaceWithText ("plain"); return f.getChildFile ("vexa.db3"); }, "" },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Numbered names (case0, case1 and so on) keep the cases from meeting each other's files.
        const auto target = c.make (folder / ("case" + juce::String (n++)));
        juce::MemoryBlock before;
        // Nothing can be loaded from a folder or from below a plain file, so both blocks stay
        // empty there. The byte comparison carries weight for the first three cases.
        target.loadFileAsData (before);
        // Starts after make(), which may run a service of its own whose messages would otherwise
        // be captured too.
        const test::LogCapture log;

        LocalDataService service;
        EXPECT_FALSE (service.open (target, true));
        EXPECT_FALSE (service.isOpen());
        EXPECT_FALSE (service.getDatabase().isConnected());
        EXPECT_TRUE (log.contains ("LocalDataService:: ")) << log.text();
        EXPECT_TRUE (log.contains (c.logged)) << log.text();

        juce::MemoryBlock after;
        target.loadFileAsData (after);
        EXPECT_EQ (after, before);
    }
}

TEST_F (LocalDataServiceTest, AReadOnlyFileIsNotOpened)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
    }

    ASSERT_TRUE (databaseFile.setReadOnly (true));
    juce::MemoryBlock before;
    databaseFile.loadFileAsData (before);
    const test::LogCapture log;
    // Starts as true so that the expectation below can pass only if open() really ran and returned
    // false.
    bool opened = true;

    LocalDataService service;

    if (! runWithoutPermissionOverride ([&] { opened = service.open (databaseFile, true); }))
        GTEST_SKIP() << "can't drop the permission override of this thread";

    EXPECT_FALSE (opened);
    EXPECT_FALSE (service.isOpen());
    EXPECT_TRUE (log.contains ("read-only")) << log.text();

    juce::MemoryBlock after;
    databaseFile.loadFileAsData (after);
    EXPECT_EQ (after, before);
    databaseFile.setReadOnly (false);
}

TEST_F (LocalDataServiceTest, AStatementThatCantBePreparedFailsTheOpen)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
    }

    // Removes a table that the catalogue's statements need. The reopen passes false, and a single
    // statement that can't be prepared must fail the open as a whole.
    test::openDirectly (databaseFile).exec ("DROP TABLE saved_searches");
    const test::LogCapture log;

    LocalDataService service;
    EXPECT_FALSE (service.open (databaseFile, false));
    EXPECT_FALSE (service.isOpen());
    EXPECT_TRUE (log.contains ("LocalDataService:: Couldn't prepare statements: ")) << log.text();
}

TEST_F (LocalDataServiceTest, LeftoverSelectionTablesAreDroppedAtOpen)
{
    const juce::String selection = "temp_0123456789abcdef0123456789abcdef";

    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        service.withWriter ([&] (LocalDataService::WriterAccess& writer)
        {
            writer.database().exec (("CREATE TABLE IF NOT EXISTS \"" + selection + "\" (`id` INTEGER, PRIMARY KEY(`id`))").toStdString());
            // A near miss for the cleanup. In a LIKE pattern the underscore stands for any one
            // character, so 'temp_%' would match tempo_notes as well and drop a table that must
            // stay.
            writer.database().exec ("CREATE TABLE tempo_notes (id INTEGER)");
        });
    }

    const test::LogCapture log;
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, false));

    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name FROM sqlite_master WHERE name LIKE 'temp%'"), (Rows { "tempo_notes" }));
    EXPECT_TRUE (log.contains ("LocalDataService:: DROP TABLE \"" + selection + "\""));
}

TEST_F (LocalDataServiceTest, AWriteAheadLogOverItsLimitIsCheckpointedToEmpty)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    // The service has to stay open while the log is measured, because SQLite normally removes it
    // when the last connection closes.
    const auto wal = walOf (databaseFile);

    // The limit itself: frames past the log's end are ignored by SQLite, so
    // growing the file is enough to move its size.
    std::filesystem::resize_file (wal.getFullPathName().toStdString(), (std::uintmax_t) LocalDataService::walSizeLimitBytes);
    // A log of exactly the limit doesn't count as over it; one byte more does.
    EXPECT_FALSE (service.lifecycle().checkJournalSize (true));
    std::filesystem::resize_file (wal.getFullPathName().toStdString(), (std::uintmax_t) LocalDataService::walSizeLimitBytes + 1);
    // With false the check just reports: the result is true, yet the file keeps its size.
    EXPECT_TRUE (service.lifecycle().checkJournalSize (false));
    EXPECT_EQ (wal.getSize(), LocalDataService::walSizeLimitBytes + 1);

    // A real log of 40 MB.
    service.withWriter ([] (LocalDataService::WriterAccess& writer)
    {
        writer.database().exec ("CREATE TABLE bulk (b BLOB)");
        writer.database().exec ("INSERT INTO bulk VALUES (zeroblob(40000000))");
    });

    ASSERT_GT (wal.getSize(), LocalDataService::walSizeLimitBytes);
    EXPECT_TRUE (service.lifecycle().checkJournalSize (true));
    // An ordinary checkpoint copies the pages back but leaves the log file at its length, so a
    // size of 0 shows that it was truncated too.
    EXPECT_EQ (wal.getSize(), 0);
    EXPECT_FALSE (service.lifecycle().checkJournalSize (true));

    service.appMeta().set ("hidden_products", "5");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM appmeta WHERE name='hidden_products'"), "5");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT length(b) FROM bulk"), "40000000");
    // The check releases and prepares the statements again, so the catalogue must be usable
    // afterwards without another open.
    EXPECT_NO_THROW (service.getDatabase().statement (StatementId::replaceSampleMeta));
}

TEST_F (LocalDataServiceTest, ACheckpointBlockedByAReaderIsLoggedAndStorageKeepsWorking)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    auto reader = test::openDirectly (databaseFile, SQLite::OPEN_READONLY);
    SQLite::Statement reading (reader, "SELECT name FROM appmeta");
    // A stepped but unfinished SELECT holds its read snapshot. While it does, a checkpoint can't
    // empty the log, so reader and statement have to live until the end of the test.
    ASSERT_TRUE (reading.executeStep());

    std::filesystem::resize_file (walOf (databaseFile).getFullPathName().toStdString(),
                                  (std::uintmax_t) LocalDataService::walSizeLimitBytes + 4096);
    const test::LogCapture log;

    // The result says that the log was over its limit, not that it was shrunk; the failed
    // checkpoint shows up in the log alone.
    EXPECT_TRUE (service.lifecycle().checkJournalSize (true));
    EXPECT_TRUE (log.contains ("LocalDataService::checkJournalSize: WAL checkpoint failed!")) << log.text();

    auto writer = service.getDatabase();
    auto& favourite = writer.statement (StatementId::replaceFavourite);
    favourite.bind (1, 3);
    // exec() returns the number of changed rows. In WAL mode a write can go ahead beside the
    // reader, which is still open here.
    EXPECT_EQ (favourite.exec(), 1);
}

TEST_F (LocalDataServiceTest, UserDbLocationMovesTheDatabaseButNotTheBackup)
{
    // The marker goes into the data folder and not the fixture's own, hence its deletion at the
    // end: left behind, it would affect later lookups of the database file.
    const auto dataFolder = getDataFolder();
    const auto marker = dataFolder.getChildFile ("config/userDbLocation");
    const auto elsewhere = folder / "elsewhere";
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (marker.getParentDirectory().createDirectory());
    ASSERT_TRUE (marker.replaceWithText (elsewhere.getFullPathName()));

    const auto redirected = getDatabaseFile();
    EXPECT_EQ (redirected, elsewhere.getChildFile ("vexa.db3"));

    {
        LocalDataService service;
        ASSERT_TRUE (service.open (redirected, true));
    }

    EXPECT_TRUE (redirected.existsAsFile());
    EXPECT_FALSE (dataFolder.getChildFile ("vexa.db3").exists());

    // The marker's folder gone: back in the data folder.
    elsewhere.deleteRecursively();
    // The marker still exists and names a missing folder, so the fallback depends on that folder
    // being there. The location is worked out anew on each call.
    EXPECT_EQ (getDatabaseFile(), dataFolder.getChildFile ("vexa.db3"));
    marker.deleteFile();
}

TEST_F (LocalDataServiceTest, RemovingASourceTakesItsRowsAndOnlyThem)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    {
        // The block closes this connection before the removal starts, so it can't hold a lock
        // against the service.
        auto db = test::openDirectly (databaseFile);
        db.exec ("INSERT INTO filesources VALUES (1, 'A', '/a', 1, 2, 2, 0, 0, 0), (2, 'B', '/b', 1, 1, 1, 0, 0, 0)");
        db.exec ("INSERT INTO folders VALUES (1, '/a', 1, '', NULL, 2), (2, '/b', 2, '', NULL, 1)");
        // Files 1 and 2 belong to source 1 and file 3 to source 2, so of the per-file rows below,
        // those of file 3 are the ones to survive.
        db.exec ("INSERT INTO files (id, hash, path, status, source_id, name) VALUES (1, '', '.', 1, 1, 'x.wav'), (2, '', '.', 1, 1, 'y.wav'), (3, '', '.', 1, 2, 'z.wav')");
        db.exec ("INSERT INTO tags VALUES (0, 'Untagged', -1, 0, 0, 0, 0), (5, 'Kick', -1, 0, 0, 5, 0)");
        db.exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, tag_hash) VALUES (1, 5, '.', 'x.wav', 1, 5), (2, 0, '.', 'y.wav', 1, 0), (3, 5, '.', 'z.wav', 2, 5)");
        db.exec ("INSERT INTO sample_meta (id, tempo) VALUES (1, 100), (3, 90)");
        db.exec ("INSERT INTO favourites VALUES (1), (3)");
        db.exec ("INSERT INTO file_info VALUES (1, 'startPoint', '0.5')");
        db.exec ("INSERT INTO user_products VALUES ('u', 7)");
    }

    const test::LogCapture log;
    // Neither an id that matches no source nor a second removal of the same source may raise or
    // log an error.
    service.sources().removeSource (-1, true);
    service.sources().removeSource (1, true);
    service.sources().removeSource (1, true);

    EXPECT_FALSE (log.contains ("Exception Removing Source"));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM filesources"), (Rows { "2" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM folders"), (Rows { "2" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM files"), (Rows { "3" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id FROM file_tags"), (Rows { "3" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM sample_meta"), (Rows { "3" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id FROM favourites"), (Rows { "3" }));
    // Tag 5 was on files 1 and 3 and keeps one use; tag 0 was on file 2 alone and drops to 0. The
    // tags themselves stay.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id, use_count FROM tags ORDER BY id"), (Rows { "0|0", "5|1" }));
    // This row belongs to file 1, which is gone: removing a source leaves file_info alone.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM file_info"), "1");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM user_products"), "1");
}

TEST_F (LocalDataServiceTest, AFailedSourceRemovalUndoesOnlyItself)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    {
        auto db = test::openDirectly (databaseFile);
        db.exec ("INSERT INTO filesources VALUES (2, 'B', '/b', 1, 1, 1, 0, 0, 0)");
        db.exec ("INSERT INTO files (id, hash, path, status, source_id, name) VALUES (3, '', '.', 1, 2, 'z.wav')");
        db.exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, tag_hash) VALUES (3, 0, '.', 'z.wav', 2, 0)");
        // Lets the removal fail at the source row. RAISE(ABORT) undoes just the statement that
        // fired it, so rows already deleted from other tables have to be restored by removeSource
        // itself.
        db.exec ("CREATE TRIGGER refuse BEFORE DELETE ON filesources BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }

    const test::LogCapture log;

    // First the removal runs with no transaction around it, then inside one begun by the caller,
    // which it may neither commit nor roll back.
    for (const bool ownTransaction : { true, false })
    {
        service.withWriter ([&] (LocalDataService::WriterAccess& writer)
        {
            if (! ownTransaction)
                writer.database().exec ("BEGIN");

            // Written before the failing removal and different in each pass, so finding it
            // afterwards proves that this pass's write survived.
            service.appMeta().set ("marker", ownTransaction ? "own" : "caller's");
            service.sources().removeSource (2, true);

            // Reached because removeSource logs the failure instead of throwing. Had it rolled
            // back the caller's transaction, COMMIT would throw for lack of one.
            if (! ownTransaction)
                writer.database().exec ("COMMIT");
        });

        EXPECT_TRUE (log.contains ("LocalDataService:: Exception Removing Source refused"));
        EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM file_tags"), "1");
        EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), "1");
        EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM appmeta WHERE name='marker'"), ownTransaction ? "own" : "caller's");
    }
}

} // namespace vexa
