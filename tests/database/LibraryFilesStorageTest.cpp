/*
 * Checks how LocalDataService stores the files of a library: adding scanned files and pack
 * samples, finding them by path or hash, moving, renaming and deleting them, and counting
 * downloads. Most tests register a library with test::FixtureSource, put files under it, call the
 * service and compare rows read by plain SQL with expected text. Tags are kept both as file_tags
 * rows and in the shared TagsModel, so several tests check the two together. Failures are provoked
 * with SQL triggers or by releasing the statements, and must leave no half-written file behind.
 */
#include "database/LocalDataService.h"
#include "state/StringHash.h"
#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "database/PackContentsItem.h"
#include "state/FavouritesModel.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"

#include "support/DatabaseTestHelpers.h"
#include "support/FixtureSource.h"
#include "support/TagTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // A row as the analysis writes it: the measured values, default settings.
    SampleSettings measured (double tempo, int key, double length, bool loop, double peakLevel)
    {
        SampleSettings settings;
        settings.tempo = tempo;
        settings.key = key;
        settings.length = length;
        settings.loop = loop;
        settings.peakLevel = peakLevel;
        return settings;
    }

    using Rows = std::vector<std::string>;

    struct LibraryFilesStorage : ::testing::Test
    {
        void SetUp() override { ASSERT_TRUE (service.open (databaseFile, true)); }

        void exec (const std::string& sql) { service.getDatabase().database().exec (sql); }

        // Takes the highest id as the newest row, so it fits only straight after a successful add.
        // On an empty table max(id) is NULL and std::stoi throws.
        int lastFileId() { return std::stoi (test::queryText (databaseFile, "SELECT max(id) FROM files")); }

        // Gives one "tag_id|tag_hash" text for each tag row of the file, in the order the rows
        // were inserted, so tests can check the order of tags as well.
        Rows tagRows (int fileId)
        {
            return test::queryRows (databaseFile, "SELECT tag_id, tag_hash FROM file_tags WHERE file_id = " + std::to_string (fileId) + " ORDER BY id");
        }

        // Builds the text that tagRows() returns for one tag, so that expected and stored rows
        // compare as plain strings.
        static std::string row (int tagId, const juce::String& tagName)
        {
            return std::to_string (tagId) + "|" + std::to_string (stringHash (tagName));
        }

        // The folder comes first because databaseFile needs it and because it must outlive the
        // service, which has a file open inside it.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        LocalDataService service;
        juce::SharedResourcePointer<TagsModel> tags;
        juce::SharedResourcePointer<FavouritesModel> favourites;

        // These nodes have no parent and are handed straight to the add calls. Their type matters:
        // a standard or genre tag makes a file count as tagged, a store tag alone does not.
        TagNode::Ptr kick = std::make_shared<TagNode> ("Kick", 101, nullptr, TagNode::standardTag);
        TagNode::Ptr house = std::make_shared<TagNode> ("House", 102, nullptr, TagNode::genreTag);
        TagNode::Ptr shop = std::make_shared<TagNode> ("Shop Pack", 103, nullptr, TagNode::storeTag);
        TagNode::Ptr shopLabel = std::make_shared<TagNode> ("Shop Label", 104, nullptr, TagNode::storeTag);
    };

    // Names that a pattern, a quote or a case-folding comparison would get wrong.
    const char* const awkwardNames[] {
        "Drums/Kick_1.wav",
        "Drums/KickA1.wav",
        "drums/Kick_1.wav",
        "Drums 2/kick %.wav",
        "It's \"quoted\"/a b.wav",
        "\xc3\x9c" "ber Sounds/\xc3\xa9t\xc3\xa9.wav",
        ".hidden/.snare.wav",
        "root.wav",
    };
}

TEST_F (LibraryFilesStorage, ScannedFilesBecomeRowsWithTheirTagRows)
{
    test::FixtureSource source (service, folder / "Library");

    // expectedTags are the rows in file_tags and expectedMap the ids in TagsModel; both must tell
    // the same story in the same order.
    struct Case { juce::String path; std::vector<TagNode::Ptr> tags; Rows expectedTags; std::vector<int> expectedMap; };
    // Null entries are skipped and a repeated tag is stored once. Id 0, Untagged, is added at the
    // end when no tag but store tags is left: "bought.wav" gets 103, 104 and 0, while "bought
    // kick.wav" has Kick and gets only 103 and 101.
    const Case cases[] {
        { "Drums/none.wav", {}, { row (0, "Untagged") }, { 0 } },
        { "Drums/kick.wav", { kick, nullptr, house }, { row (101, "Kick"), row (102, "House") }, { 101, 102 } },
        { "Drums/bought.wav", { shop, shopLabel }, { row (103, "Shop Pack"), row (104, "Shop Label"), row (0, "Untagged") }, { 103, 104, 0 } },
        { "Drums/bought kick.wav", { shop, kick }, { row (103, "Shop Pack"), row (101, "Kick") }, { 103, 101 } },
        { "Drums/twice.wav", { kick, kick }, { row (101, "Kick") }, { 101 } },
        { "Drums/empty entries.wav", { nullptr }, { row (0, "Untagged") }, { 0 } },
    };

    for (const auto& c : cases)
    {
        const auto file = source.addWav (c.path);
        ASSERT_TRUE (service.files().addLocalFile (file, source.get(), c.tags)) << c.path;

        const auto id = lastFileId();
        EXPECT_EQ (tagRows (id), c.expectedTags) << c.path;
        EXPECT_EQ (tags->getFileTags (id), c.expectedMap) << c.path;
    }

    const auto file = source.getRoot().getChildFile ("Drums/kick.wav");
    const auto folderId = std::to_string (source.folderIdOf (file.getParentDirectory()));
    // The values stand in the order of the SELECT below, joined by bars. The hash of a scanned
    // file is empty, which is why the text begins with a bar. No length is passed to addLocalFile,
    // so -1 is stored, and selected_time and both URLs stay NULL.
    const auto expected = "|Drums|1|" + std::to_string (file.getLastModificationTime().toMilliseconds()) + "|" + std::to_string (source.getId())
                          + "|kick.wav|-1|0|" + folderId + "|NULL|" + std::to_string (file.getSize()) + "|"
                          + std::to_string (file.getCreationTime().toMilliseconds()) + "|NULL|NULL";
    EXPECT_EQ (test::queryText (databaseFile, "SELECT hash, path, status, timestamp, source_id, name, length, loop, folder_id, selected_time, "
                                              "filesize, date_added, download_url, preview_url FROM files WHERE name = 'kick.wav'"),
               expected);
    // Tag rows carry their own copies of the path, source, length, loop flag and folder of the
    // file. These must agree with the files row, or a query on file_tags alone would give other
    // answers.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT DISTINCT file_path || '|' || source_id || '|' || length || '|' || loop || '|' || folder_id "
                                              "FROM file_tags WHERE file_name = 'kick.wav'"),
               "Drums|" + std::to_string (source.getId()) + "|-1|0|" + folderId);

    // The same file again is refused: it is stored once, with its first tags.
    EXPECT_FALSE (service.files().addLocalFile (file, source.get(), {}));
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files WHERE name = 'kick.wav'"), "1");
    EXPECT_EQ (tagRows (std::stoi (test::queryText (databaseFile, "SELECT id FROM files WHERE name = 'kick.wav'"))),
               (Rows { row (101, "Kick"), row (102, "House") }));
}

TEST_F (LibraryFilesStorage, AwkwardNamesAreStoredAndFoundExactly)
{
    // The library's own folder name also holds both LIKE wildcards, so the root part of a path is
    // tested along with the part below it.
    test::FixtureSource source (service, folder / "My Library_%");
    // Thirty times twelve characters plus the file name make a relative path of 373 characters,
    // which must not be cut.
    const auto deep = juce::String::repeatedString ("deep folder/", 30) + "long name.wav";

    std::vector<juce::File> files;

    // The names hold raw UTF-8 bytes, so they go through fromUTF8; the plain juce::String
    // constructor is meant for ASCII text.
    for (auto name : awkwardNames)
        files.push_back (source.addWav (juce::String::fromUTF8 (name)));

    files.push_back (source.addWav (deep));

    for (const auto& file : files)
        ASSERT_TRUE (service.files().addLocalFile (file, source.get(), {})) << file.getFullPathName();

    for (const auto& file : files)
    {
        // Reading the name back through the id shows that the lookup hit the right row. If the
        // underscore acted as a wildcard, "Kick_1.wav" could just as well find "KickA1.wav".
        const auto id = service.files().getFileIdByPath (file);
        EXPECT_EQ (test::queryText (databaseFile, "SELECT name FROM files WHERE id = " + std::to_string (id)), file.getFileName().toStdString());
        // Despite its name, this call returns the id of the library that holds the file, not the
        // id of the file.
        EXPECT_EQ (service.files().findFileByAbsolutePath (file.getFullPathName()), source.getId()) << file.getFullPathName();
    }

    // A file directly in the library root has "." as its path, not an empty string.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT path FROM files WHERE name = 'root.wav'"), ".");
    // Only one file lies in "drums". A comparison that ignores case would also count the two in
    // "Drums" and give 3.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files WHERE path = 'drums'"), "1");

    // Look-alikes that exist on disk but were never added are not found.
    const auto lookAlike = source.addWav ("DRUMS/Kick_1.wav");
    const auto patternLike = source.addWav ("Drums/Kick%1.wav");
    // The two lookups report a miss differently: this one returns 0, while getFileIdByPath throws.
    // A caller that switches from one to the other has to change its handling too.
    EXPECT_EQ (service.files().findFileByAbsolutePath (lookAlike.getFullPathName()), 0);
    EXPECT_EQ (service.files().findFileByAbsolutePath (patternLike.getFullPathName()), 0);
    EXPECT_THROW (service.files().getFileIdByPath (lookAlike), std::runtime_error);
}

TEST_F (LibraryFilesStorage, TheSameRelativeFileInTwoLibrariesBelongsToEach)
{
    // The roots differ only in case and both hold "Kicks/k1.wav". The two rows therefore have the
    // same path and name, and only the source tells them apart.
    test::FixtureSource first (service, folder / "Drums");
    test::FixtureSource second (service, folder / "drums");
    const auto a = first.addWav ("Kicks/k1.wav");
    const auto b = second.addWav ("Kicks/k1.wav");
    ASSERT_TRUE (service.files().addLocalFile (a, first.get(), {}));
    ASSERT_TRUE (service.files().addLocalFile (b, second.get(), {}));

    EXPECT_EQ (service.files().findFileByAbsolutePath (a.getFullPathName()), first.getId());
    EXPECT_EQ (service.files().findFileByAbsolutePath (b.getFullPathName()), second.getId());
    EXPECT_NE (service.files().getFileIdByPath (a), service.files().getFileIdByPath (b));

    const test::LogCapture log;
    const auto outside = folder / "Elsewhere/k1.wav";
    EXPECT_EQ (service.files().findFileByAbsolutePath (outside.getFullPathName()), 0);
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Source folder not found for " + outside.getFullPathName()));

    // The message is part of what is checked, so the exception is caught by hand. FAIL() returns
    // from the test and is reached only when nothing was thrown.
    try
    {
        service.files().getFileIdByPath (outside);
        FAIL() << "a file in no library has no id";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_EQ (juce::String (e.what()), "File path not found in database for " + outside.getFullPathName());
    }
}

TEST_F (LibraryFilesStorage, AFileThatCannotBeWrittenCompletelyIsNotWrittenAtAll)
{
    test::FixtureSource source (service, folder / "Library");
    const auto file = source.addWav ("a.wav");

    // Every tag row is refused, so the add fails on its tags. The count of 0 in files below shows
    // that the file's own row is not left behind without them.
    exec ("CREATE TRIGGER refuse_tags BEFORE INSERT ON file_tags BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        const test::LogCapture log;
        EXPECT_FALSE (service.files().addLocalFile (file, source.get(), { kick }));
        EXPECT_TRUE (log.text().contains ("LocalDataService:: File not added to db because of CONSTRAINT error"));
    }
    // The trigger has to go before the next cases, or they would fail because of it and not for
    // their own reason.
    exec ("DROP TRIGGER refuse_tags");

    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), "0");

    // A second kind of failure: no constraint is broken here, the statements are simply not
    // available. It is logged with another message but also returns false.
    service.lifecycle().releaseStatements();
    {
        const test::LogCapture log;
        EXPECT_FALSE (service.files().addLocalFile (file, source.get(), {}));
        EXPECT_TRUE (log.text().contains ("LocalDataService:: Exception adding tagged file "));
    }
    // Opening again makes the service usable after the release. Without it, the stray file below
    // would be refused for the wrong reason.
    ASSERT_TRUE (service.open (databaseFile, false));

    // A file outside its library would get a path that leads nowhere.
    const auto stray = folder / "Stray/b.wav";
    // The file is really written to disk, so what gets it refused is its place outside the
    // library.
    test::writeWav (stray);
    EXPECT_FALSE (service.files().addLocalFile (stray, source.get(), {}));

    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), "0");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM file_tags"), "0");
}

// A batch looks its folders up when it is written: a folder row that came
// after one batch (a watched folder's new sub-folder) is the folder of the
// files of the next, in their tag rows too.
TEST_F (LibraryFilesStorage, EachBatchOfScannedFilesFindsTheFolderRowsOfItsOwnTime)
{
    test::FixtureSource source (service, folder / "Library");
    const auto late = source.getRoot().getChildFile ("Late");
    const auto a = late.getChildFile ("a.wav"), b = late.getChildFile ("b.wav");
    ASSERT_TRUE (test::writeWav (a) && test::writeWav (b));

    // At this point "Late" exists on disk but has no folder row, so a.wav is stored without a
    // folder id instead of being refused.
    EXPECT_EQ (service.files().addLocalFiles (source.get(), { { a, { kick } } }), std::vector<bool> { true });
    const auto lateId = service.folders().addFolder (late, source.getId(), source.folderIdOf (source.getRoot()), 0);
    // The result has one flag for each file, in the order given. b.wav is new and gives true;
    // a.wav is already stored and gives false, without undoing b.wav.
    EXPECT_EQ (service.files().addLocalFiles (source.get(), { { b, { kick, house } }, { a, {} } }), (std::vector<bool> { true, false }));

    // group_concat folds the tag rows of a file into one text. a.wav has one tag row and shows
    // "none" once; b.wav has two and shows the folder id twice. a.wav stays at "none" because the
    // later folder row is not filled in afterwards.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT f.name, ifnull(f.folder_id, 'none'), group_concat(ifnull(t.folder_id, 'none')) "
                                              "FROM files f JOIN file_tags t ON t.file_id = f.id GROUP BY f.id ORDER BY f.id"),
               (Rows { "a.wav|none|none", "b.wav|" + std::to_string (lateId) + "|" + std::to_string (lateId) + "," + std::to_string (lateId) }));
    // The newest row is b.wav, since the refused a.wav added none.
    EXPECT_EQ (tags->getFileTags (lastFileId()), (std::vector<int> { 101, 102 }));
}

TEST_F (LibraryFilesStorage, RowsWhoseFileVanishedStayFindable)
{
    test::FixtureSource source (service, folder / "Library");
    const auto kept = source.addWav ("Sub/kept.wav");
    ASSERT_TRUE (service.files().addLocalFile (kept, source.get(), {}));
    const auto id = service.files().getFileIdByPath (kept);

    // From here on the file exists only as a row. The lookups below must answer from the database
    // without asking the disk, or a scan could not find the row it has to remove.
    ASSERT_TRUE (kept.deleteFile());
    EXPECT_EQ (service.files().getFileIdByPath (kept), id);
    EXPECT_EQ (service.files().findFileByAbsolutePath (kept.getFullPathName()), source.getId());
    EXPECT_EQ (service.files().getSourceFiles (source.getId()), (std::vector<std::pair<int, juce::File>> { { id, kept } }))
        << "the scan's list still reports the vanished file, so it can be removed";
    // Retagging works on the row as well and replaces the tags: the Untagged row from the add is
    // gone and only Kick is left.
    EXPECT_TRUE (service.fileTags().retagFile (kept, source.get(), { kick }, id));
    EXPECT_EQ (tagRows (id), Rows ({ row (101, "Kick") }));

    // A file gone before it was added is stored with no times, and said so.
    const test::LogCapture log;
    const auto gone = source.getRoot().getChildFile ("Sub/gone.wav");
    // A missing file is no reason to refuse the add. Its two times and its size are stored as 0
    // and the log mentions it.
    EXPECT_TRUE (service.files().addLocalFile (gone, source.get(), {}));
    EXPECT_EQ (test::queryText (databaseFile, "SELECT timestamp, date_added, filesize FROM files WHERE name = 'gone.wav'"), "0|0|0");
    EXPECT_TRUE (log.text().contains ("LocalDataService:: File to add is not on disk"));
}

TEST_F (LibraryFilesStorage, ItemPathsAreRelativeToTheirLibrary)
{
    test::ListServices listServices;
    test::FixtureSource source (service, folder / "Samples");

    // The items exist only in memory and have no rows in files. Their relative path is worked out
    // from the item's file and the root of the library with the given source id.
    AudioLibraryItem nested (*listServices.favourites, 1, "k1.wav", source.getRoot().getChildFile ("Drums/Kicks/k1.wav"), source.getId(), 0, 0, {}, {});
    AudioLibraryItem atRoot (*listServices.favourites, 2, "k1.wav", source.getRoot().getChildFile ("k1.wav"), source.getId(), 0, 0, {}, {});
    // The result is the folder without the file name, with the platform's separator, and "." for
    // the root, just as in the path column.
    EXPECT_EQ (service.files().getItemRelativePath (nested), "Drums" + juce::File::getSeparatorString() + "Kicks");
    EXPECT_EQ (service.files().getItemRelativePath (atRoot), ".");

    const test::LogCapture log;
    // No library has the id 9999, so there is no root to measure from. The result is an empty
    // string, which cannot be confused with the "." of a file in the root.
    AudioLibraryItem orphan (*listServices.favourites, 3, "k1.wav", source.getRoot().getChildFile ("k1.wav"), 9999, 0, 0, {}, {});
    EXPECT_EQ (service.files().getItemRelativePath (orphan), "");
    EXPECT_TRUE (log.text().contains ("LocalDataService:: No library for"));
}

TEST_F (LibraryFilesStorage, DownloadStatesAreStoredAndCounted)
{
    // The first hash is the largest unsigned 64-bit number. SQLite integers are signed and could
    // not hold it, so hashes are stored and compared as text.
    exec ("INSERT INTO files (id, hash, path, status, source_id, name) VALUES "
          "(1, '18446744073709551615', '.', 5, 7, 'a.wav'), (2, '5', '.', 5, 7, 'b.wav'), (3, '', '.', 1, 8, 'c.wav')");

    EXPECT_EQ (service.files().findSourceIdByHash (18446744073709551615ull), 7);
    // -1 means that no file has this hash. It differs from the -2 at the end of the test, which
    // means that the query itself failed.
    EXPECT_EQ (service.files().findSourceIdByHash (6), -1);

    EXPECT_EQ (service.files().countUndownloadedFiles (7), 2);
    // The count for source 7 goes from 2 to 1 with this one file, and to 0 once the whole source
    // is marked.
    service.files().setFileStatus (1, DownloadStatus::downloaded);
    EXPECT_EQ (service.files().countUndownloadedFiles (7), 1);
    service.files().setSourceFilesDownloaded (7);
    EXPECT_EQ (service.files().countUndownloadedFiles (7), 0);
    EXPECT_EQ (service.files().countUndownloadedFiles (8), 1) << "local files count as not downloaded";
    EXPECT_EQ (service.files().countUndownloadedFiles (99), 0);

    const test::LogCapture log;
    // Both files of source 7 go back to status 5. The file of source 8 keeps its 1, so the update
    // is limited to the source.
    service.files().setSourceFilesRemote (7);
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Set source files as remote : 7"));
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT status FROM files ORDER BY id"), Rows ({ "5", "5", "1" }));

    service.lifecycle().releaseStatements();
    EXPECT_EQ (service.files().findSourceIdByHash (5), -2);
    // A failed count gives -1, so that it is not taken for the 0 of a source with nothing left to
    // download.
    EXPECT_EQ (service.files().countUndownloadedFiles (7), -1);
}

TEST_F (LibraryFilesStorage, PackSamplesAlwaysGetATagRowAndTheirFolders)
{
    test::FixtureSource pack (service, folder / "Downloads/Pack \"One\"");
    // Pack samples name their tags by hash, so a tag with the matching hash has to be in the model
    // before a sample can be linked to it.
    const auto bass = tags->createTag (5501, "Pack Test Bass", TagNode::notStoredId, 0, TagNode::standardTag, stringHash ("Pack Test Bass"));
    ASSERT_NE (bass, nullptr);

    struct Case { juce::String name; std::vector<juce::int64> hashes; Rows expectedTags; std::vector<int> expectedMap; };
    // Hashes that match no tag are dropped. The first sample loses 12345 and keeps 5501; the third
    // loses both of its hashes and ends as Untagged, just like a sample that came with none.
    const Case cases[] {
        { "tagged.wav", { stringHash ("Pack Test Bass"), 12345 }, { row (5501, "Pack Test Bass") }, { 5501 } },
        { "no tags.wav", {}, { row (0, "Untagged") }, { 0 } },
        { "unknown tags.wav", { 12345, 67890 }, { row (0, "Untagged") }, { 0 } },
    };

    // getChildFile only builds a path and creates nothing on disk. The folder rows for it come
    // from the first addPackItem call, and the two later samples must reuse them.
    const auto folderPath = pack.getRoot().getChildFile ("Bass/Sub 100%").getFullPathName();

    for (const auto& c : cases)
    {
        PackContentsItem item;
        item.name = c.name;
        item.relativePath = "Bass/Sub 100%";
        item.downloadLink = "https://store.example/d?id=1&x='y'";
        item.previewLink = "https://store.example/p/1.ogg";
        item.length = 1234.5;
        item.loop = true;
        item.hash = 18446744073709551615ull;
        item.fileSize = 4096;
        item.tagHashes = c.hashes;

        // The timestamp is expected to be the moment of the add, so it must not lie before this
        // reading.
        const auto before = juce::Time::currentTimeMillis();
        const auto id = service.files().addPackItem (item, pack.getId(), folderPath);
        EXPECT_EQ (tagRows (id), c.expectedTags) << c.name;
        EXPECT_EQ (tags->getFileTags (id), c.expectedMap) << c.name;

        const auto stored = test::queryText (databaseFile, "SELECT timestamp FROM files WHERE id = " + std::to_string (id));
        EXPECT_GE (std::stoll (stored), before);
    }

    // folderIdOf gives -1 for a path that has no row.
    const auto folderId = std::to_string (pack.folderIdOf (juce::File (folderPath)));
    EXPECT_NE (folderId, "-1") << "the folder and its parents get rows";
    EXPECT_NE (pack.folderIdOf (juce::File (folderPath).getParentDirectory()), -1);
    EXPECT_EQ (test::queryText (databaseFile, "SELECT hash, path, status, name, length, loop, folder_id, filesize, download_url, preview_url "
                                              "FROM files WHERE name = 'tagged.wav'"),
               "18446744073709551615|Bass/Sub 100%|5|tagged.wav|1234.5|1|" + folderId
                   + "|4096|https://store.example/d?id=1&x='y'|https://store.example/p/1.ogg");
    // Each of the three samples has one tag row. They collapse into a single result only if all
    // three carry the same loop flag, length and folder id, so this also shows that the folder was
    // not added again for each sample.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT loop || '|' || length || '|' || folder_id FROM file_tags"),
               Rows ({ "1|1234.5|" + folderId }));

    // The model is shared by all tests in the process, so the tag is taken out again.
    tags->removeTag (bass);
}

TEST_F (LibraryFilesStorage, APackSampleThatCannotBeStoredLeavesNothingBehind)
{
    test::FixtureSource pack (service, folder / "Downloads/Pack");
    PackContentsItem item;
    item.name = "a.wav";
    item.relativePath = "A";

    exec ("CREATE TRIGGER refuse_tags BEFORE INSERT ON file_tags BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const test::LogCapture log;

    try
    {
        // Here a failure is thrown, unlike in addLocalFile, which returns false. addPackItem
        // returns the new id and so has no false to give back; the cause goes to the log and the
        // exception has a general message.
        service.files().addPackItem (item, pack.getId(), pack.getRoot().getChildFile ("A").getFullPathName());
        FAIL() << "the caller must learn that the sample was not added";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), "Tagged file not added from pack item");
    }

    EXPECT_TRUE (log.text().contains ("LocalDataService:: Exception adding tagged file from pack "));
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), "0");
    // The folder row of the sample has to vanish together with the file row, or an empty folder
    // would stay in the library.
    EXPECT_EQ (pack.folderIdOf (pack.getRoot().getChildFile ("A")), -1);
}

TEST_F (LibraryFilesStorage, AMovedOrRenamedFileKeepsItsIdTagsFavouriteAndSettings)
{
    test::FixtureSource source (service, folder / "Library");
    const auto original = source.addWav ("In_1/kick.wav");
    // This file is never added to the database. It makes sure that the target folder exists on
    // disk before something is moved there.
    source.addWav ("Out%/other.wav");
    ASSERT_TRUE (service.files().addLocalFile (original, source.get(), { kick, house }));

    const auto id = service.files().getFileIdByPath (original);
    // These calls attach data to the file's id in three tables: favourites, file_info and
    // sample_meta. None of it would be found again if a move gave the file a new id.
    service.favourites().setFavourite (true, id);
    service.favourites().setFileInfo (id, "startPoint", "0.25");
    service.sampleSettings().writeSampleMeta (id, measured (120.0, 5, 100.0, true, 0.5));
    service.sampleSettings().setGain (id, 0.5);

    // Run after each step with the file's current place. It looks the file up by path, expects the
    // old id, and then checks everything that hangs on that id.
    const auto keptEverything = [&] (const juce::File& file)
    {
        EXPECT_EQ (service.files().getFileIdByPath (file), id) << file.getFullPathName();
        EXPECT_EQ (service.files().findFileByAbsolutePath (file.getFullPathName()), source.getId()) << file.getFullPathName();
        EXPECT_EQ (tagRows (id), Rows ({ row (101, "Kick"), row (102, "House") }));
        EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM favourites WHERE file_id = " + std::to_string (id)), "1");
        EXPECT_EQ (service.favourites().getFileInfo (id).at ("startPoint"), "0.25");
        EXPECT_EQ (test::queryText (databaseFile, "SELECT gain, loop FROM sample_meta WHERE id = " + std::to_string (id)), "0.5|1");
        // The name and path copied into the tag rows must follow the files row. With two tag rows,
        // a single distinct result means that both were updated.
        EXPECT_EQ (test::queryRows (databaseFile, "SELECT DISTINCT file_name || '|' || file_path FROM file_tags WHERE file_id = " + std::to_string (id)),
                   Rows ({ test::queryText (databaseFile, "SELECT name || '|' || path FROM files WHERE id = " + std::to_string (id)) }));
    };

    const auto moved = source.getRoot().getChildFile ("Out%/kick.wav");
    // The disk changes first and the rows follow. The calls on folders() take the new place first
    // and the old one second; swapped arguments would still compile.
    ASSERT_TRUE (original.moveFileTo (moved));
    service.folders().moveFile (moved, original);
    keptEverything (moved);

    const auto renamed = moved.getSiblingFile ("kick 'final'.wav");
    ASSERT_TRUE (moved.moveFileTo (renamed));
    service.folders().renameFile (renamed, moved);
    keptEverything (renamed);

    const auto newFolder = source.getRoot().getChildFile ("Out%_renamed");
    ASSERT_TRUE (renamed.getParentDirectory().moveFileTo (newFolder));
    // The old folder no longer exists on disk at this point. getParentDirectory works on the path
    // text alone, so it can still name it.
    service.folders().moveFolder (newFolder, renamed.getParentDirectory());
    keptEverything (newFolder.getChildFile (renamed.getFileName()));
    EXPECT_EQ (test::queryText (databaseFile, "SELECT path FROM files WHERE id = " + std::to_string (id)), "Out%_renamed");
}

TEST_F (LibraryFilesStorage, DeletingAFileTakesEverythingThatRefersToItButItsProperties)
{
    test::FixtureSource source (service, folder / "Library");
    // Each tag is set up twice, as a node in the model and as a row in tags, because a deletion
    // has to lower the use count in both places.
    const auto snare = tags->createTag (5601, "Delete Test Snare", TagNode::notStoredId, 0, TagNode::standardTag, stringHash ("Delete Test Snare"));
    const auto soul = tags->createTag (5602, "Delete Test Soul", TagNode::notStoredId, 0, TagNode::genreTag, stringHash ("Delete Test Soul"));
    exec ("INSERT INTO tags (id, name, parent_id, use_count, deleted, tag_hash, type) VALUES "
          "(5601, 'Delete Test Snare', -1, 0, 0, 1, 0), (5602, 'Delete Test Soul', -1, 0, 0, 2, 5)");

    const auto doomed = source.addWav ("a.wav");
    const auto kept = source.addWav ("b.wav");
    ASSERT_TRUE (service.files().addLocalFile (doomed, source.get(), { snare, soul }));
    ASSERT_TRUE (service.files().addLocalFile (kept, source.get(), { snare }));
    // The counts are given to match the two adds above: snare is on both files and gets 2, soul is
    // on one and gets 1. After the deletion they must be 1 and 0.
    service.fileTags().addTagCounts ({ { 5601, 2 }, { 5602, 1 } });

    const auto id = service.files().getFileIdByPath (doomed);
    const auto keptId = service.files().getFileIdByPath (kept);
    service.favourites().setFavourites ({ id, keptId }, true);
    // The model is filled by hand with the same two ids, so that the test can see the deletion
    // reach it as well as the table.
    favourites->add (id, false);
    favourites->add (keptId, false);
    service.sampleSettings().writeSampleMeta (id, measured (120.0, 1, 10.0, false, 0.5));
    service.favourites().setFileInfo (id, "endPoint", "0.5");

    const test::LogCapture log;
    service.files().deleteFileById (id);

    const auto i = std::to_string (id);
    EXPECT_TRUE (test::queryRows (databaseFile, "SELECT * FROM files WHERE id = " + i).empty());
    EXPECT_TRUE (test::queryRows (databaseFile, "SELECT * FROM file_tags WHERE file_id = " + i).empty());
    EXPECT_TRUE (test::queryRows (databaseFile, "SELECT * FROM sample_meta WHERE id = " + i).empty());
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id FROM favourites"), Rows ({ std::to_string (keptId) }));
    // The properties are the exception: the file_info row outlives the file it belongs to.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM file_info WHERE id = " + i), "0.5");
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT use_count FROM tags WHERE id IN (5601, 5602) ORDER BY id"), Rows ({ "1", "0" }));
    EXPECT_EQ (snare->getCount(), 1);
    EXPECT_EQ (soul->getCount(), 0);
    EXPECT_FALSE (favourites->contains (id));
    EXPECT_TRUE (favourites->contains (keptId));
    // The model names the one file that changed, not anyFileChanged as after a full reload, so
    // other items need not look again.
    EXPECT_EQ (favourites->getLastChangedId(), id);
    EXPECT_TRUE (tags->getFileTags (id).empty());
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Delete file by id " + juce::String (id)));
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Removing tag from file " + juce::String (id) + ". Tag 5601"));

    // Favourites and tags are shared with later tests and must not keep what this one added.
    favourites->clear();
    tags->removeTag (snare);
    tags->removeTag (soul);
}

} // namespace vexa
