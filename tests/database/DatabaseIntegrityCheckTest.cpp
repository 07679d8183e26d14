/*
 * Tests the verdict given on a database file before it is used (absent, whole, damaged or foreign)
 * and the setting aside of a damaged one together with its log and index. The fixture creates the
 * file through the data service, then adds rows over a direct connection, so each test that calls
 * makeDatabase starts from a file changed after the service closed it. That decides whether a
 * check has to read the file through or can go by the state the service left.
 */
#include "database/DatabaseIntegrityCheck.h"
#include "database/LocalDataService.h"
#include "support/DatabaseTestHelpers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    using Verdict = DatabaseIntegrityCheck::Verdict;

    struct DatabaseIntegrityCheckTest : ::testing::Test
    {
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";

        // A closed database of a few hundred pages.
        void makeDatabase()
        {
            {
                // The inner scope closes the service before the file is opened directly, so the
                // insert below is the last change to it.
                LocalDataService service;
                ASSERT_TRUE (service.open (databaseFile, true));
            }

            auto db = test::openDirectly (databaseFile);
            db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                     "INSERT INTO files (id, hash, path, source_id, name) SELECT x, 'h' || x, 'Drums', 1, 'Kick_' || x || '.wav' FROM n");
        }
    };
}

TEST_F (DatabaseIntegrityCheckTest, AFileTheWriterClosedCleanlyIsTakenAsWholeUntilAnythingChangesIt)
{
    makeDatabase();
    EXPECT_EQ (DatabaseIntegrityCheck::check (folder / "none.db3").verdict, Verdict::absent);

    auto outcome = DatabaseIntegrityCheck::check (databaseFile);
    EXPECT_EQ (outcome.verdict, Verdict::whole);
    EXPECT_TRUE (outcome.readThrough) << "written since the writer closed it";

    {
        // Opening and closing through the service is enough: the next check gives the same verdict
        // without reading the file through.
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, false));
    }

    outcome = DatabaseIntegrityCheck::check (databaseFile);
    EXPECT_EQ (outcome.verdict, Verdict::whole);
    EXPECT_FALSE (outcome.readThrough) << "as the writer left it";

    // The same bytes written again still change the file's change time.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (databaseFile.loadFileAsData (bytes));
    // Without the pause the rewrite could get the same change time as the file had before, and the
    // check would see no difference.
    juce::Thread::sleep (10);
    ASSERT_TRUE (databaseFile.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (DatabaseIntegrityCheck::check (databaseFile).readThrough);
}

TEST_F (DatabaseIntegrityCheckTest, ADamagedFileIsFoundAndSetAsideWholeWithItsLog)
{
    makeDatabase();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (databaseFile.loadFileAsData (bytes));
    // Zeroes bytes 81920 to 86015, well past the header, so the file still counts as a database
    // but a damaged one. The changed block is kept to compare with the file set aside.
    std::memset (static_cast<char*> (bytes.getData()) + 4096 * 20, 0, 4096);
    ASSERT_TRUE (databaseFile.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto outcome = DatabaseIntegrityCheck::check (databaseFile);
    EXPECT_EQ (outcome.verdict, Verdict::damaged);
    EXPECT_TRUE (outcome.reason.isNotEmpty());

    // A pipe in place of the log, or a folder: nothing this product made, so
    // not its to move; found without reading it.
    const auto wal = folder / "vexa.db3-wal";
    // Opening a pipe for reading blocks until a writer comes, so a check that tried to read it
    // would hang here.
    ASSERT_EQ (::mkfifo (wal.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (DatabaseIntegrityCheck::check (databaseFile).verdict, Verdict::foreign);
    ASSERT_TRUE (wal.deleteFile());
    ASSERT_TRUE (wal.createDirectory());
    EXPECT_EQ (DatabaseIntegrityCheck::check (databaseFile).verdict, Verdict::foreign);
    ASSERT_TRUE (wal.deleteRecursively());

    // Known texts let the end of the test show that these very files were moved along, not made
    // anew.
    ASSERT_TRUE (wal.replaceWithText ("the log"));
    ASSERT_TRUE ((folder / "vexa.db3-shm").replaceWithText ("the index"));

    // juce::Time counts months from 0, so month 11 becomes 12 in the file name.
    const auto aside = DatabaseIntegrityCheck::setAside (databaseFile, juce::Time (2026, 11, 18, 1, 50, 12));
    EXPECT_EQ (aside, folder / "vexa damaged 2026-12-18 01-50-12.db3");
    EXPECT_FALSE (databaseFile.exists());
    EXPECT_FALSE (wal.exists());
    EXPECT_FALSE ((folder / "vexa.db3-shm").exists());

    juce::MemoryBlock after;
    ASSERT_TRUE (aside.loadFileAsData (after));
    EXPECT_EQ (after, bytes);
    // SQLite looks for the log under the database's full name plus "-wal", so the suffix has to
    // follow the new name, extension included.
    EXPECT_EQ (juce::File (aside.getFullPathName() + "-wal").loadFileAsString(), "the log");
    EXPECT_EQ (juce::File (aside.getFullPathName() + "-shm").loadFileAsString(), "the index");
}

TEST_F (DatabaseIntegrityCheckTest, AFileThatIsNoDatabaseIsForeignAndLeftAlone)
{
    // At 26 characters times 50 the text is 1300 bytes, longer than SQLite's 100-byte header, so
    // the file is not judged foreign for being too short.
    ASSERT_TRUE (databaseFile.replaceWithText (juce::String::repeatedString ("My notes, not a database.\n", 50)));
    EXPECT_EQ (DatabaseIntegrityCheck::check (databaseFile).verdict, Verdict::foreign);
    EXPECT_TRUE (databaseFile.loadFileAsString().startsWith ("My notes"));
}

} // namespace vexa
