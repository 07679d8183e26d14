/*
 * Builds small SQLite libraries in the layout of each schema version from 0 to 25, opens them
 * through LocalDataService and checks that the file comes out at version 26 with its rows carried
 * over. The helpers write one known library through LegacyDatabaseBuilder, and the tests then read
 * the migrated file with plain SQL on connections of their own. In each test the builder goes out
 * of scope before the service opens the file. The backup lies under one fixed name in the data
 * folder, not in the test's temporary folder, so a leftover from one run would be seen by the
 * next.
 */
#include "database/LocalDataService.h"
#include "database/MigrationService.h"
#include "state/DataFolder.h"
#include "support/DatabaseTestHelpers.h"
#include "support/LegacyDatabaseBuilder.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using test::LegacyDatabaseBuilder;
    using Rows = std::vector<std::string>;

    // Must stay first: root and kicks are built from it, and constants in one source file are
    // initialised in the order they are written.
    const juce::String sep = juce::File::getSeparatorString();
    const juce::String root = sep + "lib" + sep + "Samples";
    const juce::String drums = "Drums";
    const juce::String kicks = "Drums" + sep + "Kicks";

    // Values handed to insert() are SQL text, so strings need quoting here while numbers and NULL
    // go in bare.
    std::string q (const juce::String& text) { return LegacyDatabaseBuilder::quoted (text); }

    juce::File backupFile() { return getDataFolder().getChildFile ("vexa.backup.db3"); }

    // The name is the last part of the path, so a source at /lib/Samples is called Samples.
    void addSource (LegacyDatabaseBuilder& b, int id, const juce::String& path, int folderId)
    {
        b.insert ("filesources", { { "id", std::to_string (id) }, { "name", q (path.fromLastOccurrenceOf (sep, false, false)) },
                                   { "path", q (path) }, { "status", "1" }, { "file_count", "3" }, { "tagged_count", "3" },
                                   { "analysed_count", "0" }, { "order", "0" }, { "product_id", "0" } });

        // A folderId of 0 writes a source without a root folder row. The nested-library test uses
        // this to see the migration create the row itself.
        if (folderId > 0)
            b.insert ("folders", { { "id", std::to_string (folderId) }, { "path", q (path) }, { "source_id", std::to_string (id) },
                                   { "last_modified", "'2020-05-26T14:03:07.123+02:00'" }, { "parent_id", "NULL" }, { "child_count", "1" } });
    }

    // The path is relative to the source, with "." for a file lying directly in its root. The
    // length of 500 and the hash of 123 are what the version-dependent expectations below start
    // from.
    void addFile (LegacyDatabaseBuilder& b, int id, int sourceId, const juce::String& path, const juce::String& name, int folderId)
    {
        b.insert ("files", { { "id", std::to_string (id) }, { "hash", "'123'" }, { "path", q (path) }, { "status", "1" },
                             { "timestamp", "1000" }, { "source_id", std::to_string (sourceId) }, { "name", q (name) },
                             { "length", "500" }, { "loop", "0" }, { "folder_id", std::to_string (folderId) },
                             { "selected_time", "5000" }, { "filesize", "2048" }, { "date_added", "900" } });
    }

    // The row repeats path, name and folder of the file, so the arguments must match those given
    // to addFile for the same id.
    void addFileTag (LegacyDatabaseBuilder& b, int fileId, int tagId, const juce::String& tagName, int sourceId,
                     const juce::String& path, const juce::String& name, int folderId)
    {
        // Before version 3 the copied folder path could be stale; that version refreshes it.
        b.insert ("file_tags", { { "file_id", std::to_string (fileId) }, { "tag_id", std::to_string (tagId) },
                                 { "file_path", b.getVersion() < 3 ? std::string ("'stale'") : q (path) }, { "file_name", q (name) },
                                 { "source_id", std::to_string (sourceId) }, { "length", "500" }, { "loop", "0" },
                                 { "tag_hash", LegacyDatabaseBuilder::hashOf (tagName) }, { "folder_id", std::to_string (folderId) },
                                 { "filesize", "2048" }, { "date_added", "900" } });
    }

    // The use count is stored as given and not counted from file_tags, so callers have to keep the
    // two in step.
    void addTag (LegacyDatabaseBuilder& b, int id, const juce::String& name, int useCount)
    {
        b.insert ("tags", { { "id", std::to_string (id) }, { "name", q (name) }, { "parent_id", "-1" }, { "use_count", std::to_string (useCount) },
                            { "deleted", "0" }, { "tag_hash", LegacyDatabaseBuilder::hashOf (name) }, { "type", "0" } });
    }

    // One library as any release would have stored it: three files in three
    // folders, tags (one of them "Machine", renamed by version 12), a user tag,
    // a favourite, file properties, analysis and a saved search.
    void fillLibrary (LegacyDatabaseBuilder& b)
    {
        const int v = b.getVersion();
        // Tag 0 goes in as "none" before version 5 and has to come out as "Untagged" whichever
        // version the file started from.
        const juce::String untagged = v < 5 ? "none" : "Untagged";

        // Folders 1, 2 and 3 form a chain, Samples, Drums, Kicks, which the parent check at the
        // end of the version loop reads back.
        addSource (b, 1, root, 1);
        b.insert ("folders", { { "id", "2" }, { "path", q (root + sep + drums) }, { "source_id", "1" }, { "last_modified", "''" },
                               { "parent_id", "1" }, { "child_count", "1" } });
        b.insert ("folders", { { "id", "3" }, { "path", q (root + sep + kicks) }, { "source_id", "1" }, { "last_modified", "''" },
                               { "parent_id", "2" }, { "child_count", "1" } });

        addFile (b, 1, 1, ".", "pad.wav", 1);
        addFile (b, 2, 1, kicks, "kick.wav", 3);
        addFile (b, 3, 1, drums, "snare.wav", 2);

        // Before version 5 the count is stored as 0 although pad.wav carries the tag. The migrated
        // file is expected to show 1.
        addTag (b, 0, untagged, v < 5 ? 0 : 1);
        addTag (b, 5, "Kick", 1);
        addTag (b, 6, "Machine", 1);
        // This id has to survive the factory-tag reset unchanged, while Kick may move to another
        // id.
        addTag (b, 10001, "My Tag", 1);

        addFileTag (b, 1, 0, untagged, 1, ".", "pad.wav", 1);
        addFileTag (b, 2, 5, "Kick", 1, kicks, "kick.wav", 3);
        addFileTag (b, 2, 10001, "My Tag", 1, kicks, "kick.wav", 3);
        addFileTag (b, 3, 6, "Machine", 1, drums, "snare.wav", 2);

        b.insert ("tag_names", { { "tag_id", "5" }, { "name", "'bd'" }, { "deleted", "0" }, { "tag_hash", LegacyDatabaseBuilder::hashOf ("Kick") } });
        b.insert ("tag_names", { { "tag_id", "6" }, { "name", "'drum machine'" }, { "deleted", "0" }, { "tag_hash", LegacyDatabaseBuilder::hashOf ("Machine") } });

        // Not every version has this table, so the builder is asked first.
        if (b.hasTable ("tag_excludes"))
            b.insert ("tag_excludes", { { "tag_id", "5" }, { "exclude", "'kickback'" }, { "deleted", "0" }, { "tag_hash", LegacyDatabaseBuilder::hashOf ("Kick") } });

        b.insert ("favourites", { { "file_id", "2" } });
        b.insert ("file_info", { { "id", "2" }, { "property", "'startPoint'" }, { "value", "'0.25'" } });

        // The key is text before version 14 and a number from then on. The stored 'C' is expected
        // to come out as 0, and the stored 5 to stay 5.
        if (b.hasTable ("sample_meta"))
            b.insert ("sample_meta", { { "id", "2" }, { "tempo", "120.5" }, { "key", v < 14 ? "'C'" : "5" }, { "length", "500" },
                                       { "loop", "0" }, { "playback_mode", "0" }, { "gain", "0.5" } });

        if (b.hasTable ("saved_searches"))
            b.insert ("saved_searches", { { "name", "'Kicks'" }, { "location_state_xml", "'<LOCATION_FILTER/>'" },
                                          { "search_state_xml", "'<SEARCH_FILTER/>'" } });
    }

    // The names come back in column order, so comparing two results also compares the order of the
    // columns. Types and defaults are not covered.
    Rows columnsOf (const juce::File& file, const std::string& table)
    {
        return test::queryRows (file, "SELECT name FROM pragma_table_info('" + table + "')");
    }

    // Covers the SQL text of the schema and every appmeta row, the stored version among them, but
    // none of the library rows. Two equal dumps mean that neither the layout nor the version has
    // changed.
    std::vector<std::string> schemaDump (const juce::File& file)
    {
        auto all = test::queryRows (file, "SELECT type, name, sql FROM sqlite_master ORDER BY name");

        for (const auto& row : test::queryRows (file, "SELECT name, value FROM appmeta ORDER BY name"))
            all.push_back (row);

        return all;
    }

    // Clears the backup on both sides of each test, since some tests require the file to exist and
    // another requires that it does not.
    struct MigrationServiceTest : ::testing::Test
    {
        void SetUp() override { backupFile().deleteFile(); }
        void TearDown() override { backupFile().deleteFile(); }

        // Declared ahead of databaseFile, whose initialiser uses it.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        // Holds a reference to the shared MainLog, so that one instance lives for the whole test
        // instead of being created and destroyed with each user.
        juce::SharedResourcePointer<MainLog> mainLog;
    };
}

// Runs the same library through every older version and compares the outcome with a file the
// service has just created. Where a step changes data, the expected value depends on the starting
// version v.
TEST_F (MigrationServiceTest, EveryEarlierVersionReachesTheCurrentSchemaWithItsLibraryIntact)
{
    const auto reference = folder / "reference.db3";

    {
        LocalDataService fresh;
        ASSERT_TRUE (fresh.open (reference, true));
    }

    // The upper bound is one below the current version. A new schema version means raising it
    // along with the 26s expected below.
    for (int v = 0; v <= 25; ++v)
    {
        SCOPED_TRACE ("from version " + std::to_string (v));
        // Both files go before each round. Otherwise a backup from the previous version could
        // satisfy the checks at the end.
        databaseFile.deleteFile();
        backupFile().deleteFile();

        {
            LegacyDatabaseBuilder builder (databaseFile, v);
            fillLibrary (builder);
        }

        const auto untouched = test::queryText (databaseFile, "SELECT count(*) FROM files");

        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        // The version is read through the typed getter, as stored text and straight from the file,
        // so a value held only in memory would not pass.
        EXPECT_EQ (service.appMeta().getDbVersion(), 26);
        EXPECT_EQ (service.appMeta().get ("dbversion"), "26");
        EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM appmeta WHERE name='dbversion'"), "26");
        // Versions before 25 ask for a factory-tag reset, which the open runs.
        const bool factoryTagsReset = v < 25;
        EXPECT_FALSE (service.lifecycle().isFactoryTagResetPending());
        // Libraries from before version 14, whose keys were text, come out asking for a key scan.
        // The others have no such entry set.
        EXPECT_EQ (service.appMeta().get ("ask_key_scan"), v < 14 ? "1" : "");

        // Same tables, columns and indices as a file made new.
        EXPECT_EQ (test::tableNames (databaseFile), test::tableNames (reference));
        for (const auto& table : test::tableNames (reference))
            EXPECT_EQ (columnsOf (databaseFile, table), columnsOf (reference, table)) << table;
        EXPECT_EQ (test::indexNames (databaseFile), test::indexNames (reference));

        // The library.
        const std::string length = v < 4 ? "-1" : "500";
        // Files from before version 4 lose their length, and those from before 21 their hash. From
        // version 10, for instance, kick.wav keeps its length of 500 but has an empty hash.
        const std::string hash = v < 21 ? "" : "123";
        EXPECT_EQ (test::queryRows (databaseFile, "SELECT id, name, path, source_id, length, hash FROM files ORDER BY id"),
                   (Rows { "1|pad.wav|.|1|" + length + "|" + hash,
                           "2|kick.wav|" + kicks.toStdString() + "|1|" + length + "|" + hash,
                           "3|snare.wav|" + drums.toStdString() + "|1|" + length + "|" + hash }));
        // Within this loop only version 25 gets here, and its tag ids and counts must stay exactly
        // as written.
        if (! factoryTagsReset)
        {
            EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id, tag_id, file_path FROM file_tags ORDER BY file_id, tag_id"),
                       (Rows { "1|0|.", "2|5|" + kicks.toStdString(), "2|10001|" + kicks.toStdString(), "3|6|" + drums.toStdString() }));
            EXPECT_EQ (test::queryRows (databaseFile, "SELECT id, name, use_count FROM tags ORDER BY id"),
                       (Rows { "0|Untagged|1", "5|Kick|1", "6|Machine|1", "10001|My Tag|1" }));
        }
        else
        {
            // Rows follow their tags to the dictionary's ids by name hash; "Machine" is
            // no dictionary tag once its rename was not carried over, so that file
            // is untagged again and its old row points at no tag.
            const auto kick = test::queryText (databaseFile, "SELECT id FROM tags WHERE name = 'Kick'");
            // Looked up by name because the dictionary assigns the id, and the test should not
            // depend on its value.
            const auto drumMachine = test::queryText (databaseFile, "SELECT id FROM tags WHERE name = 'Drum Machine'");
            // Below version 12 the rename turns Machine into Drum Machine, which the dictionary
            // knows, so four rows remain. From 12 on snare.wav gets a new row for tag 0, and its
            // old row for tag 6 shows up as 1000006, which makes five.
            const Rows expected = v < 12 ? Rows { "1|0|.", "2|" + kick + "|" + kicks.toStdString(), "2|10001|" + kicks.toStdString(),
                                                  "3|" + drumMachine + "|" + drums.toStdString() }
                                         : Rows { "1|0|.", "2|" + kick + "|" + kicks.toStdString(), "2|10001|" + kicks.toStdString(),
                                                  "3|0|" + drums.toStdString(), "3|1000006|" + drums.toStdString() };
            EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id, tag_id, file_path FROM file_tags ORDER BY file_id, tag_id"), expected);
            // Untagged counts pad.wav alone below version 12, and pad.wav plus snare.wav from 12
            // on.
            EXPECT_EQ (test::queryRows (databaseFile, "SELECT name, use_count FROM tags WHERE id = 0 OR id >= 10000 OR name = 'Kick' ORDER BY id"),
                       (Rows { "Untagged|" + std::string (v < 12 ? "1" : "2"), "Kick|1", "My Tag|1" }));
        }
        // STRINGHASH is not built into SQLite, so this query runs on the service's own writer
        // connection. IS NOT also counts a missing hash as a mismatch, which <> would skip.
        EXPECT_EQ (service.withWriter ([] (LocalDataService::WriterAccess& writer)
                   {
                       return test::queryText (writer.database(), "SELECT count(*) FROM tags WHERE tag_hash IS NOT STRINGHASH(name)");
                   }), "0");
        // The condition tag_id > 0 leaves out the Untagged row the reset may have added for this
        // file, so one row remains.
        EXPECT_EQ (test::queryText (databaseFile, "SELECT tag_hash FROM file_tags WHERE file_id = 3 AND tag_id > 0"),
                   LegacyDatabaseBuilder::hashOf (v < 12 ? "Drum Machine" : "Machine"));
        // Four holds for every version. Where the reset leaves five rows, the one under 1000006
        // joins no tag and drops out.
        EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM file_tags ft JOIN tags t ON t.id = ft.tag_id WHERE ft.tag_hash = t.tag_hash"),
                   "4");

        // The reset also replaces the alternative names, so the old "bd" is gone afterwards.
        if (! factoryTagsReset)
            EXPECT_EQ (test::queryRows (databaseFile, "SELECT tag_id, name FROM tag_names ORDER BY tag_id"), (Rows { "5|bd", "6|drum machine" }));
        else
            EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM tag_names WHERE name = 'bd'"), "0");
        EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id FROM favourites"), (Rows { "2" }));
        EXPECT_EQ (test::queryRows (databaseFile, "SELECT id, property, value FROM file_info"), (Rows { "2|startPoint|0.25" }));

        if (v >= 1)
        {
            EXPECT_EQ (test::queryRows (databaseFile, "SELECT id, tempo, key, length FROM sample_meta"),
                       (Rows { "2|120.5|" + std::string (v < 14 ? "0" : "5") + "|" + length }));
        }

        if (v >= 15)
        {
            EXPECT_EQ (test::queryText (databaseFile, "SELECT name FROM saved_searches"), "Kicks");
        }

        // Folders: every file and tag row points at the folder it lies in, and the tree links up.
        EXPECT_EQ (test::queryText (databaseFile,
                                    "SELECT count(*) FROM files f JOIN filesources s ON s.id = f.source_id JOIN folders d ON d.id = f.folder_id "
                                    "WHERE d.path = CASE f.path WHEN '.' THEN s.path ELSE s.path || '" + sep.toStdString() + "' || f.path END"),
                   "3");
        EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM file_tags ft JOIN files f ON f.id = ft.file_id WHERE ft.folder_id = f.folder_id"),
                   factoryTagsReset && v >= 12 ? "5" : "4");   // with the Untagged row the reset gave back
        // The left join keeps the top folder, which has no parent and reads as NULL.
        EXPECT_EQ (test::queryRows (databaseFile, "SELECT f.path, p.path, f.child_count FROM folders f LEFT JOIN folders p ON p.id = f.parent_id ORDER BY f.path"),
                   (Rows { root.toStdString() + "|NULL|1",
                           (root + sep + drums).toStdString() + "|" + root.toStdString() + "|1",
                           (root + sep + kicks).toStdString() + "|" + (root + sep + drums).toStdString() + "|1" }));

        // The backup holds the file as it was.
        ASSERT_TRUE (backupFile().existsAsFile());
        // The backup must carry the old version number, so it has to be taken before the first
        // step writes. For a version 0 file the lookup gives an empty text.
        EXPECT_EQ (test::queryText (backupFile(), "SELECT count(*) FROM files"), untouched);
        EXPECT_EQ (test::queryText (backupFile(), "SELECT value FROM appmeta WHERE name='dbversion'"), v > 0 ? std::to_string (v) : "");
    }
}

// Source 2 lies inside source 1 and disappears together with its file, that file's tag, favourite
// and sample_meta row. Source 3 is a neighbour and must stay.
TEST_F (MigrationServiceTest, NestedLibrariesAreMergedIntoTheOneThatHoldsThem)
{
    {
        LegacyDatabaseBuilder b (databaseFile, 9);
        fillLibrary (b);

        // Drums lies inside Samples and goes; SamplesOld only shares the start of the name.
        addSource (b, 2, root + sep + drums, 0);
        // These files have folder id 0 because their sources were added without a folder row.
        addFile (b, 4, 2, ".", "tom.wav", 0);
        addFileTag (b, 4, 5, "Kick", 2, ".", "tom.wav", 0);
        b.insert ("favourites", { { "file_id", "4" } });
        b.insert ("sample_meta", { { "id", "4" }, { "tempo", "90" }, { "key", "'D'" }, { "length", "1" }, { "loop", "0" } });

        // The path begins with the text of root but continues with "Old" instead of a separator,
        // so a bare prefix comparison would wrongly take it for a nested library.
        addSource (b, 3, root + "Old", 0);
        addFile (b, 5, 3, ".", "hat.wav", 0);
        addFileTag (b, 5, 0, "Untagged", 3, ".", "hat.wav", 0);
    }

    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM filesources ORDER BY id"), (Rows { "1", "3" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM files ORDER BY id"), (Rows { "1", "2", "3", "5" }));
    // With tom.wav gone, the counts below come to one Kick, from kick.wav, and two Untagged, from
    // pad.wav and hat.wav.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM file_tags WHERE file_id = 4"), "0");
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id FROM favourites"), (Rows { "2" }));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id FROM sample_meta"), (Rows { "2" }));
    // The factory-tag reset this old version asks for gives Kick its dictionary id.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name, use_count FROM tags WHERE name IN ('Untagged', 'Kick') ORDER BY name"),
               (Rows { "Kick|1", "Untagged|2" }));

    // The kept neighbour got its root folder and its file points at it.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT d.path FROM files f JOIN folders d ON d.id = f.folder_id WHERE f.id = 5"),
               (root + "Old").toStdString());
}

// Makes step 18 fail, checks that the earlier steps of the same open are undone too, then removes
// the cause and opens again.
TEST_F (MigrationServiceTest, AFailingStepLeavesTheFileAsItWasAndTheNextOpenResumes)
{
    {
        LegacyDatabaseBuilder b (databaseFile, 13);
        fillLibrary (b);

        // Two libraries at one path: fine before version 18, refused by its unique path.
        addSource (b, 7, root, 0);
    }

    // Taken after the second source is added and before the service touches the file, as the state
    // a failed open has to return to.
    const auto before = schemaDump (databaseFile);
    const test::LogCapture log;

    {
        LocalDataService service;
        EXPECT_FALSE (service.open (databaseFile, true));
        EXPECT_FALSE (service.isOpen());
        // The flag expected of a library from before version 14 must not outlast the failed run.
        // The successful open below does set it.
        EXPECT_EQ (service.appMeta().get ("ask_key_scan"), "");
    }

    EXPECT_TRUE (log.contains ("MigrationService:: Applying migration 18"));
    EXPECT_TRUE (log.contains ("MigrationService:: migration data exception: "));
    EXPECT_FALSE (log.contains ("MigrationService:: Applying migration 19"));
    // The dump includes dbversion, so the file must still say 13 and not 17, the last step before
    // the failing one.
    EXPECT_EQ (schemaDump (databaseFile), before);
    EXPECT_TRUE (backupFile().existsAsFile());

    // The connection is a temporary that closes at the end of this statement, before the service
    // opens the file again.
    test::openDirectly (databaseFile).exec ("DELETE FROM filesources WHERE id = 7");

    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM appmeta WHERE name='dbversion'"), "26");
    EXPECT_EQ (service.appMeta().get ("ask_key_scan"), "1");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), "3");
}

// Creates a current file, raises its version to 27 by hand and adds a table the service does not
// know. Opening it must succeed and change neither.
TEST_F (MigrationServiceTest, ANewerSchemaIsOpenedUntouchedAndNeverMigratedDown)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
    }

    {
        auto db = test::openDirectly (databaseFile);
        db.exec ("REPLACE INTO appmeta VALUES ('dbversion', '27')");
        db.exec ("CREATE TABLE later_feature (id INTEGER)");
    }

    // Taken after the manual edits, so it includes later_feature and the version 27.
    const auto before = schemaDump (databaseFile);

    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    EXPECT_EQ (service.appMeta().getDbVersion(), 27);
    EXPECT_EQ (schemaDump (databaseFile), before);
    // Covers both opens in this test: creating a new file must not leave a backup either.
    EXPECT_FALSE (backupFile().exists());
}

// With a reader holding the log open, a favourite is written that exists only there. A backup made
// by copying the main file alone would miss it.
TEST_F (MigrationServiceTest, TheBackupHoldsRowsStillInTheWriteAheadLog)
{
    {
        LegacyDatabaseBuilder b (databaseFile, 25);
        fillLibrary (b);
    }

    // A reader keeps the log from being folded into the main file.
    auto reader = test::openDirectly (databaseFile, SQLite::OPEN_READONLY);
    // The statement is stepped once and left unfinished, which keeps its read transaction open. It
    // is declared after the reader so that it is destroyed first.
    SQLite::Statement pin (reader, "SELECT id FROM files");
    ASSERT_TRUE (pin.executeStep());

    {
        // Closing this connection does not fold the log in, as it would if it were the last one
        // open on the file.
        auto db = test::openDirectly (databaseFile);
        db.exec ("INSERT INTO favourites VALUES (3)");
    }

    // Without a filled log the check on the backup would prove nothing, so the test stops here if
    // it is empty.
    ASSERT_GT (juce::File (databaseFile.getFullPathName() + "-wal").getSize(), 0);

    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    // Favourite 2 comes from fillLibrary, and 3 was still in the log when the backup was made.
    EXPECT_EQ (test::queryRows (backupFile(), "SELECT file_id FROM favourites ORDER BY file_id"), (Rows { "2", "3" }));
    EXPECT_EQ (test::queryText (backupFile(), "PRAGMA integrity_check"), "ok");
}

// The script uses CRLF line ends, an indented statement, an empty version and a repeated one, so
// each parsing rule shows in the result.
TEST_F (MigrationServiceTest, TheScriptKeepsTheFirstListOfAVersionAndSkipsComments)
{
    const auto script = MigrationService::parseScript ("--! 0\r\n-- note\r\n--! 1\r\nA;\r\n  B;  \r\n\r\n--! 2\r\n--! 1\r\nC;\r\n--!3\r\nD\r\n");
    // "--!3" has only four characters, so nothing is left to read and the number becomes 0. The
    // target follows that header and is not the highest number seen, which would be 2.
    EXPECT_EQ (script.targetVersion, 0) << "\"--!3\" reads its number from the fifth character on";
    // Statements come back trimmed, and C; is dropped because version 1 already has its list.
    EXPECT_EQ (script.versions.at (1), (juce::StringArray { "A;", "B;" }));
    // A header with no statements under it leaves no entry.
    EXPECT_EQ (script.versions.count (2), 0u);
    // Nothing but a comment follows the first "--! 0", so this entry comes from D, which stands
    // under the header read as 0.
    EXPECT_EQ (script.versions.count (0), 1u);
}

} // namespace vexa
