/*
 * Exports a live database to a zip archive and reads the archive back to check names, contents,
 * compression and behaviour on failure. The fixture opens the database in an emptied data folder,
 * writes one marker row and gives the open service to the exporter. The fixture tests call write()
 * with a fixed day, which settles the archive's name beforehand. Archives land in the user's
 * documents folder; the fixture deletes that folder and the data folder whole after each test.
 */
#include "controller/DatabaseExport.h"
#include "database/LocalDataService.h"
#include "platform/MainLog.h"
#include "state/DataFolder.h"
#include "support/DatabaseTestHelpers.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
struct ExportTest : ::testing::Test
{
    ExportTest()
    {
        getDataFolder().deleteRecursively();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE (data.open (getDatabaseFile(), true));
        data.appMeta().set ("export_marker", "written before the export");
    }

    ~ExportTest() override
    {
        // Windows refuses to delete a file that SQLite still holds open, so closing comes before
        // deleting.
        data.close();
        getDataFolder().deleteRecursively();
        documents().deleteRecursively();
    }

    static juce::File documents()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    // Entry names and sizes in archive order; every entry must be stored.
    static std::vector<juce::String> entriesOf (const juce::File& archive)
    {
        juce::ZipFile zip (archive);
        std::vector<juce::String> names;

        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.push_back (zip.getEntry (i)->filename);

        // Each local header's compression method: 0, stored.
        juce::MemoryBlock bytes;
        // juce::ZipFile doesn't tell how an entry was compressed, so the method is read from the
        // raw bytes.
        archive.loadFileAsData (bytes);
        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        size_t headers = 0;

        // The furthest byte read is i + 9. Adding on the left keeps the bound right for an empty
        // file too, where an unsigned size minus 10 would wrap round.
        for (size_t i = 0; i + 10 < bytes.getSize(); ++i)
        {
            // A local header starts with P, K, 3, 4. The central directory's records start with P,
            // K, 1, 2 and so aren't counted.
            if (data[i] == 'P' && data[i + 1] == 'K' && data[i + 2] == 3 && data[i + 3] == 4)
            {
                // The method is a little-endian 16-bit number at offset 8: the bytes 8, 0 would
                // give 8, deflate, and fail.
                EXPECT_EQ (data[i + 8] | (data[i + 9] << 8), 0);
                ++headers;
            }
        }

        // Equal counts show that the scan met a header for each listed entry.
        EXPECT_EQ (headers, names.size());
        return names;
    }

    // Gives an empty string for a name the archive lacks, as the index is then -1 and the stream
    // null. A check that some text is absent therefore needs another beside it that finds text in
    // the same entry.
    static juce::String entryText (const juce::File& archive, const juce::String& name)
    {
        juce::ZipFile zip (archive);
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName (name)));
        return in != nullptr ? in->readEntireStreamAsString() : juce::String();
    }

    juce::SharedResourcePointer<MainLog> log;
    LocalDataService data;
    // Needs data and log, so it has to be declared after them.
    DatabaseExport exporter { data, *log };
    const juce::Time day { 2020, 4, 26, 10, 30 }; // 26 May 2020
};
} // namespace

// juce::Time counts months from 0, so 4, 0 and 11 must come out as May, Jan and Dec. Day 3 gets no
// leading zero, and the hour leaves no trace in the name.
TEST (ExportArchiveName, CarriesTheDayMonthAndYear)
{
    EXPECT_EQ (DatabaseExport::archiveName (juce::Time (2020, 4, 26, 10, 30)),
               "Vexa Database and Settings Exported on 26 May 2020.zip");
    EXPECT_EQ (DatabaseExport::archiveName (juce::Time (2026, 0, 3, 0, 0)),
               "Vexa Database and Settings Exported on 3 Jan 2026.zip");
    EXPECT_EQ (DatabaseExport::archiveName (juce::Time (2026, 11, 17, 23, 59)),
               "Vexa Database and Settings Exported on 17 Dec 2026.zip");
}

TEST_F (ExportTest, TheArchiveHoldsEveryEntryStoredUnderBareNamesWithoutAPassword)
{
    getDataFolder().getChildFile ("settings.xml")
        .replaceWithText ("<?xml version=\"1.0\"?>\n<SETTINGS autoPlay=\"1\" username=\"me@example.com\" "
                          "password=\"protected-secret\"/>\n");
    getDataFolder().getChildFile ("keymap.xml").replaceWithText ("<KEYMAPPINGS/>");

    juce::StringArray statuses;
    const auto result = exporter.write (day, [&] (const juce::String& s) { statuses.add (s); });

    ASSERT_TRUE (result.ok) << result.problem;
    EXPECT_EQ (result.archive, documents().getChildFile ("Vexa Database and Settings Exported on 26 May 2020.zip"));
    EXPECT_EQ (statuses, juce::StringArray ("Exporting database."));
    EXPECT_EQ (entriesOf (result.archive),
               (std::vector<juce::String> { "vexa.db3", "settings.xml", "keymap.xml", "Windows restore.bat",
                                            "README.txt" }));

    const auto settings = entryText (result.archive, "settings.xml");
    EXPECT_TRUE (settings.contains ("autoPlay=\"1\""));
    EXPECT_TRUE (settings.contains ("me@example.com"));
    EXPECT_FALSE (settings.contains ("password"));
    EXPECT_FALSE (settings.contains ("protected-secret"));
    // The password is left out of the exported copy; the user's own file must keep it.
    EXPECT_TRUE (getDataFolder().getChildFile ("settings.xml").loadFileAsString().contains ("protected-secret"));

    const auto script = entryText (result.archive, "Windows restore.bat");
    EXPECT_TRUE (script.contains ("Enter Y to continue : "));
    EXPECT_TRUE (script.contains ("Database and settings restored.\r\n"));
    EXPECT_TRUE (script.contains ("Press any key to exit"));
    // With each CRLF pair taken out, a line feed that remains would be a bare one.
    EXPECT_FALSE (script.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_TRUE (entryText (result.archive, "README.txt").contains ("Windows restore.bat"));

    // Nothing is left behind in the shared temporary folder for the next export to trip over.
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_FALSE (temp.getChildFile ("README.txt").exists());
    EXPECT_FALSE (temp.getChildFile ("Windows restore.bat").exists());
    EXPECT_FALSE (temp.getChildFile ("export").exists());
}

TEST_F (ExportTest, TheDatabaseEntryIsCompleteWithoutItsLog)
{
    // The log must hold something before the export, or a plain copy of the main file might pass
    // this test as well.
    ASSERT_TRUE (juce::File (getDatabaseFile().getFullPathName() + "-wal").getSize() > 0);
    const auto result = exporter.write (day);
    ASSERT_TRUE (result.ok) << result.problem;

    test::TempFolder unpacked;
    juce::ZipFile zip (result.archive);
    ASSERT_TRUE (zip.uncompressEntry (zip.getIndexOfFileName ("vexa.db3"), unpacked.get()).wasOk());
    const auto copy = unpacked / "vexa.db3";
    EXPECT_FALSE (juce::File (copy.getFullPathName() + "-wal").exists());
    EXPECT_EQ (test::queryText (copy, "SELECT value FROM appmeta WHERE name = 'export_marker'"),
               "written before the export");

    // The writer goes on working after the export.
    data.appMeta().set ("after", "yes");
    EXPECT_EQ (data.appMeta().get ("after"), "yes");
}

TEST_F (ExportTest, WithoutSettingsOrKeyMapTheirEntriesAreLeftOut)
{
    getDataFolder().getChildFile ("settings.xml").deleteFile();
    getDataFolder().getChildFile ("keymap.xml").deleteFile();
    const auto result = exporter.write (day);
    ASSERT_TRUE (result.ok) << result.problem;
    EXPECT_EQ (entriesOf (result.archive),
               (std::vector<juce::String> { "vexa.db3", "Windows restore.bat", "README.txt" }));

    getDataFolder().getChildFile ("settings.xml").replaceWithText ("<SETTINGS autoPlay=\"0\"/>");
    // The same day gives the same name, so this export replaces the first: three entries become
    // four with settings.xml.
    const auto second = exporter.write (day);
    ASSERT_TRUE (second.ok) << second.problem;
    EXPECT_EQ (second.archive, result.archive);
    EXPECT_EQ (entriesOf (second.archive).size(), 4u);
}

TEST_F (ExportTest, AFailedEntryFailsTheExportAndLeavesNoPartialArchive)
{
    // A good archive for this day comes first, so that the failed export has something it must
    // leave untouched.
    ASSERT_TRUE (exporter.write (day).ok);
    const auto archive = DatabaseExport::archiveFile (day);
    const auto before = archive.getSize();
    const auto entriesBefore = entriesOf (archive);
    const auto archivesBefore = documents().findChildFiles (juce::File::findFiles, false).size();

    getDataFolder().getChildFile ("settings.xml").replaceWithText ("not a settings file");
    getDataFolder().getChildFile ("keymap.xml").replaceWithText ("<KEYMAPPINGS/>");

    test::LogCapture logged;
    const auto result = exporter.write (day);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.problem.contains ("settings.xml")) << result.problem;
    EXPECT_TRUE (logged.contains ("AppActions:: export failed: "));
    EXPECT_EQ (archive.getSize(), before);
    EXPECT_EQ (entriesOf (archive), entriesBefore);
    EXPECT_EQ (documents().findChildFiles (juce::File::findFiles, false).size(), archivesBefore);

    // Now the database is what can't be exported. The new day gives a name not used before, so a
    // file found under it could only come from this failed attempt.
    data.close();
    const auto closed = exporter.write (juce::Time (2021, 0, 1, 0, 0));
    EXPECT_FALSE (closed.ok);
    EXPECT_TRUE (closed.problem.contains ("database")) << closed.problem;
    EXPECT_FALSE (closed.archive.exists());
}

} // namespace vexa
