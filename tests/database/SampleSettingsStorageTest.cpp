/*
 * Checks how sample settings written through a LocalDataService end up in the database. The
 * fixture opens a database in a temporary folder and addFile seeds rows directly; the tests then
 * call sampleSettings() and compare what queries on the database file return as text. The loop
 * flag is stored in sample_meta, files and file_tags, so each write of it has three copies to keep
 * alike. The tests of an empty log and of failures first release the statements, then wait for the
 * search index, and only then begin capturing the log.
 */
#include "database/LocalDataService.h"
#include "state/TagNode.h"
#include "state/FileSource.h"

#include "support/DatabaseTestHelpers.h"
#include "support/FixtureRows.h"
#include "support/TagTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"

#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // A row as the analysis writes it: the measured values, default settings.
    SampleSettings measured (double tempo, int key, double length, bool loop, double peakLevel)
    {
        // Gain, fades and filters keep the defaults of SampleSettings; a later test counts on
        // these replacing what a user had set.
        SampleSettings settings;
        settings.tempo = tempo;
        settings.key = key;
        settings.length = length;
        settings.loop = loop;
        settings.peakLevel = peakLevel;
        return settings;
    }

    using Rows = std::vector<std::string>;

    struct SampleSettingsStorage : ::testing::Test
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on a database that
        // didn't open.
        void SetUp() override { ASSERT_TRUE (service.open (databaseFile, true)); }

        void exec (const std::string& sql) { service.getDatabase().database().exec (sql); }

        // A file with the given number of tag rows and, optionally, a sample_meta row.
        void addFile (int id, int numTags, bool withMeta, bool loop = false)
        {
            test::FixtureRows::File row;
            row.name = "f.wav";
            row.id = id;
            row.loop = loop;

            // Named so that it outlives rows, which is built on its database: locals go in reverse
            // order.
            auto writer = service.getDatabase();
            test::FixtureRows rows (writer.database());
            rows.addFile (row);

            // Tag ids count from 1, so numTags 3 gives tags 1, 2 and 3.
            for (int t = 0; t < numTags; ++t)
                rows.addTagRow (id, t + 1, 0);

            // Tempo 100.0 and key 3 are the starting values the tests below compare with. The loop
            // flag is the one given to the files row, so these two copies start out alike.
            if (withMeta)
                rows.addSampleMeta (id, 100.0, 3, 500, loop);
        }

        // The distinct loop values the file has across the three tables.
        Rows loopCopies (int id)
        {
            // One row in the result means the copies agree; "0" and "1" together mean one was
            // missed. A file without a sample_meta row adds nothing from that table, which doesn't
            // count as a disagreement.
            const auto i = std::to_string (id);
            return test::queryRows (databaseFile,
                                    "SELECT DISTINCT loop FROM (SELECT loop FROM sample_meta WHERE id = " + i
                                    + " UNION ALL SELECT loop FROM files WHERE id = " + i
                                    + " UNION ALL SELECT loop FROM file_tags WHERE file_id = " + i + ")");
        }

        std::string meta (const std::string& columns, int id)
        {
            // Columns come back joined by a bar, such as "100.0|3|0", and a null as "NULL".
            return test::queryText (databaseFile, "SELECT " + columns + " FROM sample_meta WHERE id = " + std::to_string (id));
        }

        // Declared first: databaseFile is built from it, and the service is destroyed before the
        // folder its database lies in.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        LocalDataService service;
    };
}

TEST_F (SampleSettingsStorage, TheLoopFlagAgreesInAllThreeTablesAfterEveryWrite)
{
    // File 1 has a sample_meta row and several tag rows, file 2 no sample_meta row, so the writes
    // below meet both an existing row and a missing one.
    addFile (1, 3, true);
    addFile (2, 1, false);

    service.sampleSettings().setLoop (1, true);
    EXPECT_EQ (loopCopies (1), Rows ({ "1" }));

    // Turns the flag back off, so a copy this write forgot would still hold 1 from the call
    // before.
    service.sampleSettings().writeSampleMeta (1, measured (120.0, 4, 800.0, false, 0.9));
    EXPECT_EQ (loopCopies (1), Rows ({ "0" }));

    service.sampleSettings().writeSampleMeta (2, measured (90.0, 0, 300.0, true, 0.5));
    EXPECT_EQ (loopCopies (2), Rows ({ "1" }));

    service.sampleSettings().setLoopForFiles ({ 1, 2 }, true);
    EXPECT_EQ (loopCopies (1), Rows ({ "1" }));
    EXPECT_EQ (loopCopies (2), Rows ({ "1" }));

    // New tag rows of a retagged file repeat its loop flag and length.
    const FileSource source (9, folder.get(), 0, "Lib", -1, SourceStatus::UpToDate, 0, 0, 0, 0);
    const auto kick = std::make_shared<TagNode> ("Kick", 101, nullptr, TagNode::standardTag);
    EXPECT_TRUE (service.fileTags().retagFile (folder / "f.wav", source, { kick }, 2));
    EXPECT_EQ (loopCopies (2), Rows ({ "1" }));
    // IS gives 1 for two nulls as well, where = would give null. A file left without tag rows
    // would give no row at all and fail too.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT t.length IS f.length FROM file_tags t JOIN files f ON f.id = t.file_id WHERE f.id = 2"),
               Rows ({ "1" }));

    // A write that fails half-way leaves all three copies as they were.
    exec ("CREATE TRIGGER refuse_files_loop BEFORE UPDATE OF loop ON files BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const test::LogCapture log;
    service.sampleSettings().setLoop (1, false);
    service.sampleSettings().setLoopForFiles ({ 1, 2 }, false);
    service.sampleSettings().writeSampleMeta (2, measured (90.0, 0, 300.0, false, 0.5));

    // Each call asked for 0. RAISE(ABORT) undoes only the statement that hit the trigger, so a
    // copy written earlier in the same call is 1 again only if the whole call is rolled back.
    EXPECT_EQ (loopCopies (1), Rows ({ "1" }));
    EXPECT_EQ (loopCopies (2), Rows ({ "1" }));
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Exception updating file loop refused"));
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Exception setting loop state refused"));
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Exception inserting sample_meta refused"));
}

TEST_F (SampleSettingsStorage, SingleSettingsChangeOnlyExistingRows)
{
    addFile (1, 1, true);
    addFile (2, 1, false);

    for (auto id : { 1, 2 })
    {
        service.sampleSettings().setTempo (id, 128.5);
        service.sampleSettings().setKey (id, 36);
        service.sampleSettings().setGain (id, 0.5);
        service.sampleSettings().setFades (id, 0.125, 0.25);
        // The slopes are flags: true is read back as 1, false as 0.
        service.sampleSettings().setFilters (id, { true, 900.0, 2.5, true, 40.0, 0.75, false });
    }

    // Fractions such as 0.125 are exact in binary, so comparing them as text is reliable.
    EXPECT_EQ (meta ("tempo, key, gain, fade_in, fade_out", 1), "128.5|36|0.5|0.125|0.25");
    EXPECT_EQ (meta ("use_filters, lowpass_cutoff, lowpass_resonance, lowpass_slope, highpass_cutoff, highpass_resonance, highpass_slope", 1),
               "1|900|2.5|1|40|0.75|0");
    // The setters only update: file 2 got the same calls and still has no row.
    EXPECT_TRUE (test::queryRows (databaseFile, "SELECT * FROM sample_meta WHERE id = 2").empty());

    // An analysis result replaces the user's settings with the defaults.
    service.sampleSettings().writeSampleMeta (1, measured (120.0, 4, 812.5, false, 0.75));
    EXPECT_EQ (meta ("tempo, key, length, use_filters, lowpass_slope, highpass_slope, gain, peak_level", 1), "120.0|4|812.5|0|0|0|1|0.75");

    // The result is the number of rows deleted, so a second call for the same id gives 0.
    EXPECT_EQ (service.sampleSettings().deleteSampleMeta (1), 1);
    EXPECT_EQ (service.sampleSettings().deleteSampleMeta (1), 0);
}

TEST_F (SampleSettingsStorage, SetOperationsReachEveryIdOfLargeSets)
{
    std::set<int> ids;
    {
        // Held while addFile asks for the writer again on this thread, so that access has to nest.
        // One transaction spares a commit for each file.
        auto writer = service.getDatabase();
        SQLite::Transaction transaction (writer.database());

        for (int id = 1; id <= 1203; ++id)
        {
            // The last file alone gets no sample_meta row, which leaves 1202 of them.
            addFile (id, 2, id != 1203);
            ids.insert (id);
        }

        // Without the commit the transaction would roll back at the end of the block, and the
        // queries below would find no files.
        transaction.commit();
    }

    service.sampleSettings().setLoopForFiles (ids, true);
    // A single distinct value shows that every id was reached: a missed file would still have 0
    // from addFile.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT loop FROM files"), Rows ({ "1" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT loop FROM file_tags"), Rows ({ "1" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT loop FROM sample_meta"), Rows ({ "1" }));

    service.sampleSettings().setKeyForFiles (ids, 7);
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT key FROM sample_meta"), Rows ({ "7" }));

    service.sampleSettings().setTempoForFiles ({ 1, 2 }, 100.0);
    // Every row stands at 100.0, so one doubling gives 200.0 throughout; an id doubled twice would
    // show up as 400.0.
    service.sampleSettings().doubleTempoForFiles (ids);
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT tempo FROM sample_meta"), Rows ({ "200.0" }));

    // Half of null is null, so file 5 must stay without a tempo, while file 6, outside the set,
    // keeps its 200.0.
    exec ("UPDATE sample_meta SET tempo = NULL WHERE id = 5");
    service.sampleSettings().halveTempoForFiles ({ 1, 5 });
    EXPECT_EQ (meta ("tempo", 1), "100.0");
    EXPECT_EQ (meta ("tempo", 5), "NULL");
    EXPECT_EQ (meta ("tempo", 6), "200.0");

    // File 1203 was in the sets too, and none of the calls made a row for it.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM sample_meta"), "1202");
}

TEST_F (SampleSettingsStorage, EmptySetsChangeAndLogNothing)
{
    addFile (1, 1, true);
    // From here on the single setters log exceptions, as the last test shows.
    service.lifecycle().releaseStatements();
    // The index loads on its own thread and logs when done: let that line land first.
    ASSERT_TRUE (test::waitUntil ([this] { return service.getSearchIndex().isComplete(); }, test::generousWaitMs));
    const test::LogCapture log;

    service.sampleSettings().setTempoForFiles ({}, 1.0);
    service.sampleSettings().setKeyForFiles ({}, 1);
    service.sampleSettings().setLoopForFiles ({}, true);
    service.sampleSettings().doubleTempoForFiles ({});
    service.sampleSettings().halveTempoForFiles ({});

    EXPECT_EQ (log.text().toStdString(), "");
    EXPECT_EQ (meta ("tempo, key, loop", 1), "100.0|3|0");
}

TEST_F (SampleSettingsStorage, FailuresAreLoggedWithTheirOwnText)
{
    addFile (1, 1, true);
    // This is what makes the calls below fail: file 1 has its sample_meta row, so a missing row
    // isn't the cause.
    service.lifecycle().releaseStatements();
    // The index loads on its own thread and logs when done: let that line land first.
    ASSERT_TRUE (test::waitUntil ([this] { return service.getSearchIndex().isComplete(); }, test::generousWaitMs));
    const test::LogCapture log;

    service.sampleSettings().setTempo (1, 1.0);
    service.sampleSettings().setKey (1, 1);
    service.sampleSettings().setGain (1, 1.0);
    service.sampleSettings().setFades (1, 0.0, 0.0);
    service.sampleSettings().setFilters (1, { false, 0.0, 0.0, false, 0.0, 0.0, false });
    // The setters log their failure and return, but this one lets the exception reach its caller.
    EXPECT_THROW (service.sampleSettings().deleteSampleMeta (1), std::exception);

    const auto text = log.text();
    for (auto line : { "LocalDataService:: Exception updating sample_meta BPM ", "LocalDataService:: Exception updating sample_meta key ",
                       "LocalDataService:: Exception updating sample_meta Gain ", "LocalDataService:: Exception updating sample_meta Fades ",
                       "LocalDataService:: Exception updating sample_meta Filters " })
        EXPECT_TRUE (text.contains (line)) << line;
}

} // namespace vexa
