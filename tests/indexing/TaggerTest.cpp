/*
 * Runs the tagger against a SQLite library and checks what it leaves behind: file, tag and folder
 * rows, counts, source status, events and the reported result. A test registers a source with
 * makeSource, creates wav files, calls tagFiles, tagFile or addNewFile, then reads the database
 * back. Batched storing is compared with storeOneByOne, a plain second implementation run on a
 * copy of the database. Stopped and failed runs are checked for what stays committed and for
 * whether later writes still work.
 */
#include "indexing/Tagger.h"
#include "platform/FileAttributes.h"
#include "state/StringHash.h"
#include "support/LibraryJobFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    struct TaggerTest : test::LibraryJobFixture
    {
        // A source registered in the database and in memory, as a scan makes it.
        std::shared_ptr<FileSource> makeSource (const juce::String& name, int fileCount)
        {
            const auto root = folder / name;
            root.createDirectory();
            // The rows come first, because the in-memory source needs the ids the database gave to
            // the source and its root folder.
            const auto [id, rootFolderId] = service.sources().createSourceWithRoot (root, name, fileCount);
            FileSourceInfo info;
            info.fileCount = fileCount;
            info.status = SourceStatus::Tagging;
            return library->addSource (id, root, rootFolderId, name, info, false);
        }

        // Stores each file on its own with the statements a file was always
        // stored with (the folder looked up inside each insert, one savepoint
        // per file): the reference a batched store must match row for row.
        // The files it refused, in order.
        static juce::Array<juce::File> storeOneByOne (const juce::File& databaseFile, const FileSource& source,
                                                      const std::vector<std::pair<juce::File, std::vector<TagNode::Ptr>>>& files)
        {
            SQLite::Database db (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement existing (db, "SELECT count(id) FROM files WHERE path=? AND name=? AND source_id=?");
            // The values are positional and must follow the table's column order. The folder
            // subquery gives NULL when no row has that path, so a file in a folder without a row
            // is stored with a null folder_id.
            SQLite::Statement insertFile (db, "REPLACE INTO files VALUES (NULL, :HASH, :PATH, :STATUS, :TIMESTAMP, :SOURCEID, :NAME, :LENGTH, :LOOP, "
                                              "(select id from folders where path = :FOLDER), NULL, :FILESIZE, :DATEADDED, :DOWNLOADURL, :PREVIEWURL)");
            SQLite::Statement insertTag (db, "INSERT INTO file_tags VALUES(NULL, :FILEID, :TAGID, :FILEPATH, :FILENAME, :SOURCEID,:LENGTH,:LOOP,:TAGHASH, "
                                             "(select id from folders where path = :FOLDER),:FILESIZE,:DATEADDED)");
            const auto root = source.getRoot();
            juce::Array<juce::File> refused;

            for (const auto& [file, tags] : files)
            {
                const auto folder = file.getParentDirectory();

                // isAChildOf is false for the root itself, so the first comparison lets the root
                // through; a file beside the root fails both and is refused.
                if (folder != root && ! folder.isAChildOf (root))
                {
                    refused.add (file);
                    continue;
                }

                const auto path = (folder == root ? juce::String (".") : folder.getRelativePathFrom (root)).toStdString();
                const auto name = file.getFileName().toStdString();
                const auto attributes = FileAttributes::read (file);

                existing.reset();
                existing.bind (1, path);
                existing.bind (2, name);
                existing.bind (3, source.getId());
                // A count query yields a row even when nothing matches, so the value decides: 0
                // means this path, name and source are new.
                const auto stored = existing.executeStep() && existing.getColumn (0).getInt() != 0;
                existing.reset();

                if (stored)
                {
                    refused.add (file);
                    continue;
                }

                // With no transaction open, this savepoint starts one and its RELEASE commits it,
                // so a file's row and its tag rows land together or not at all.
                db.exec ("SAVEPOINT one");

                try
                {
                    insertFile.reset();
                    // DOWNLOADURL and PREVIEWURL are not bound below; clearing the bindings leaves
                    // them NULL.
                    insertFile.clearBindings();
                    insertFile.bind (":HASH", std::string());
                    insertFile.bind (":PATH", path);
                    insertFile.bind (":STATUS", 1);
                    insertFile.bind (":TIMESTAMP", (int64_t) attributes.modifiedMs);
                    insertFile.bind (":SOURCEID", source.getId());
                    insertFile.bind (":NAME", name);
                    insertFile.bind (":LENGTH", -1);
                    insertFile.bind (":LOOP", 0);
                    insertFile.bind (":FOLDER", folder.getFullPathName().toStdString());
                    insertFile.bind (":FILESIZE", (int64_t) attributes.size);
                    insertFile.bind (":DATEADDED", (int64_t) attributes.createdMs);
                    insertFile.exec();
                    // Read before the tag inserts, which replace the last row id with their own.
                    const auto fileId = (int) db.getLastInsertRowid();
                    std::vector<int> written;

                    // Sets every parameter of the statement on each call, so no clearBindings is
                    // needed between rows.
                    auto tagRow = [&] (int tagId, const juce::String& tagName)
                    {
                        insertTag.reset();
                        insertTag.bind (":FILEID", fileId);
                        insertTag.bind (":TAGID", tagId);
                        insertTag.bind (":FILEPATH", path);
                        insertTag.bind (":FILENAME", name);
                        insertTag.bind (":SOURCEID", source.getId());
                        insertTag.bind (":LENGTH", -1);
                        insertTag.bind (":LOOP", 0);
                        insertTag.bind (":TAGHASH", (int64_t) stringHash (tagName));
                        insertTag.bind (":FOLDER", folder.getFullPathName().toStdString());
                        insertTag.bind (":FILESIZE", (int64_t) attributes.size);
                        insertTag.bind (":DATEADDED", (int64_t) attributes.createdMs);
                        insertTag.exec();
                        written.push_back (tagId);
                    };

                    for (const auto& tag : tags)
                        if (tag != nullptr && std::find (written.begin(), written.end(), tag->getId()) == written.end())
                            tagRow (tag->getId(), tag->getName());

                    // none_of is true for an empty list, so a file without tags gets the untagged
                    // row. So does one with store tags only, which then has both its store tag and
                    // the untagged row.
                    if (std::none_of (tags.begin(), tags.end(), [] (const auto& t) { return t != nullptr && ! t->isStoreTag(); }))
                        tagRow (TagNode::untaggedId, TagNode::untaggedName);

                    db.exec ("RELEASE one");
                }
                catch (const std::exception&)
                {
                    // tryReset returns the failed step's error where reset would throw it again,
                    // out of this handler. Both are reset because either may be the one that
                    // failed.
                    insertFile.tryReset();
                    insertTag.tryReset();
                    // ROLLBACK TO undoes the rows but keeps the savepoint open; the RELEASE after
                    // it ends the transaction. The undone ids are handed out again, so a refused
                    // file leaves no gap.
                    db.exec ("ROLLBACK TO one");
                    db.exec ("RELEASE one");
                    refused.add (file);
                }
            }

            return refused;
        }

        // A job that never runs its own thread: the tagger reads its exit request and hands it progress.
        struct IdleJob : ThreadWithModal
        {
            IdleJob() : ThreadWithModal ("idle", true, true, nullptr, 1000) {}
            void run() override {}
        };
    };
}

// With 0 files expected and 0 tagged, the source's counts agree, so the run is complete and the
// row gets status 1; the stopped and failed runs below leave 4.
TEST_F (TaggerTest, AnEmptyRunStillCommitsSendsItsEventAndCompletesAnAgreeingSource)
{
    const auto source = makeSource ("Empty", 0);
    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, {}, {}, 0.0, 1.0);

    EXPECT_TRUE (tagger.getResult().complete);
    EXPECT_EQ (tagger.getResult().source, source);
    EXPECT_EQ (rows ("SELECT status, tagged_count FROM filesources"), Rows { "1|0" });

    const auto sent = events.get();
    ASSERT_EQ (sent.size(), 1u);
    const auto event = juce::JSON::parse (sent[0].second);
    for (auto* field : { "librarySize", "successTaggedFilesCount", "failTaggedFilesCount", "tagsAdded" })
        EXPECT_EQ (event[field].toString(), "0") << field;

    // The savepoint is gone: another write commits on its own.
    service.sources().setSourceName (source->getId(), "Renamed");
    EXPECT_EQ (text ("SELECT name FROM filesources"), "Renamed");
}

TEST_F (TaggerTest, CountsReportsAndDuplicatesFollowWhatEachFileMatched)
{
    const auto source = makeSource ("Lib", 6);
    const auto storeOnly = wav ("Lib/qqa/Vexa.wav");          // a store tag only: untagged
    const auto kick = wav ("Lib/qqa/kick.wav");
    const auto both = wav ("Lib/qqb/kick snare.wav");
    const auto nothing = wav ("Lib/qqb/zzq.wav");

    Tagger tagger (services);
    tagger.tagFile (*source, kick);                                 // already stored: a duplicate
    // Six entries for four files: kick is stored already, and nothing and both are listed twice,
    // so three of the six are refused.
    tagger.tagFiles (nullptr, source, { folder / "Lib/qqa", folder / "Lib/qqb" }, { storeOnly, kick, both, nothing, nothing, both }, 0.0, 1.0);

    const auto& result = tagger.getResult();
    // The tagFile call is counted too, so the histogram sums to seven. No ordinary tag: storeOnly
    // once and nothing twice, 3. One tag: kick from tagFile and again from the run, 2. Two tags:
    // both twice, 2.
    EXPECT_EQ (result.tagsPerFileHistogram, (std::map<int, int> { { 0, 3 }, { 1, 2 }, { 2, 2 } }));
    EXPECT_EQ (result.untaggedFiles, (juce::Array<juce::File> { storeOnly, nothing, nothing }));
    EXPECT_EQ (result.notAddedFiles, (juce::Array<juce::File> { kick, nothing, both }));
    EXPECT_TRUE (result.complete);

    // Every file passed counts as tagged; stored once each.
    EXPECT_EQ (source->getTaggedCount(), 6);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 4);
    EXPECT_EQ (text ("SELECT group_concat(t.name, ',') FROM (SELECT t.name FROM file_tags ft JOIN tags t ON t.id = ft.tag_id "
                     "JOIN files f ON f.id = ft.file_id WHERE f.name = 'Vexa.wav' ORDER BY t.name) t"), "Untagged,Vexa");

    // Uses counted once per stored row, whatever was refused.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 2);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 1);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Untagged'"), 2);
    // child_count follows the files passed to the run, not the rows stored: four entries lie in
    // Lib/qqb and only two are stored, yet it counts 4.
    EXPECT_EQ (rows ("SELECT path, child_count FROM folders WHERE path LIKE '%qq%' ORDER BY path"),
               (Rows { (folder / "Lib/qqa").getFullPathName().toStdString() + "|2", (folder / "Lib/qqb").getFullPathName().toStdString() + "|4" }));
}

// Batches hold files of several folders in turn, names that need quoting,
// files listed twice (within a batch and across batches), a vanished file, a
// file beside the root, a folder without a row and a file the database
// refuses: the rows, their ids and the refusals are those of storing each
// file on its own.
TEST_F (TaggerTest, FilesStoredInBatchesGetTheRowsAndIdsOfFilesStoredOneByOne)
{
    const auto source = makeSource ("Lib 'q' %_", 1000);
    // A \x escape takes in as many hex digits as follow, and b and e are hex digits, so the
    // literal is split to keep "ber" as text.
    const char* const folderNames[] { "Kicks", "Snares 2", "It's \"quoted\"", "\xc3\x9c" "ber/T\xc3\xb6ne", "Deep/er/still", "No Row" };
    const char* const words[] { "kick", "snare", "Vexa", "zzq", "hat", "bass 808" };
    juce::Array<juce::File> folders, files;

    // Parents are listed before their children, as a folder row needs its parent's row. "No Row"
    // is left out, so its files find no folder id.
    for (auto name : { "Kicks", "Snares 2", "It's \"quoted\"", "\xc3\x9c" "ber", "\xc3\x9c" "ber/T\xc3\xb6ne", "Deep", "Deep/er", "Deep/er/still" })
        folders.add (source->getRoot().getChildFile (juce::String::fromUTF8 (name)));

    // Folders taken in turn, so consecutive files rarely share one.
    for (int i = 0; i < 3 * Tagger::storeBatchSize; ++i)
    {
        // Integer division gives a folder three files before the next has its turn: i = 0 to 2 go
        // to Kicks, 3 to 5 to Snares 2, and 18 starts over at Kicks.
        const auto folderName = juce::String::fromUTF8 (folderNames[(i / 3) % 6]);
        // The index keeps names distinct while the words repeat: i = 0 gives "kick it's
        // 100%_0.wav", i = 1 gives "snare 1.wav".
        const auto name = juce::String (words[i % 6]) + (i % 7 == 0 ? " it's 100%_" : " ") + juce::String (i) + ".wav";
        files.add (wav (source->getRoot().getFileName() + "/" + folderName + "/" + name));
    }

    files.insert (10, files[3]);                          // again in the same batch
    files.add (files[20]);                                 // again in a later one
    // This path is relative to the test folder, so the file lands next to the source's root, not
    // in it. The inserts shift later entries; the indices below are those after the shift.
    files.insert (Tagger::storeBatchSize + 5, wav ("beside.wav"));
    // Gone from disk but still in the list: it is stored all the same, with 0 for its time and
    // size.
    const auto vanished = files[40];
    vanished.deleteFile();
    const auto refusedName = files[Tagger::storeBatchSize * 2 + 7].getFileName().toStdString();
    // The trigger refuses the tag row, not the file row. When storing one by one, the file is
    // already inserted when the failure comes, so its row has to be undone as well. Quotes are
    // doubled because the name is written into the SQL text.
    service.getDatabase().database().exec ("CREATE TRIGGER refuse_one BEFORE INSERT ON file_tags WHEN NEW.file_name = '"
                                           + juce::String (refusedName).replace ("'", "''").toStdString()
                                           + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");

    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, folders, files, 0.0, 1.0);

    // The reference starts from the same database with no file rows.
    const auto reference = folder / "reference.db3";
    {
        // Copying after the run gives the reference the same folder rows, tags and trigger. A
        // read-only connection is enough, as VACUUM INTO writes only the new file.
        SQLite::Database db (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        db.exec ("VACUUM INTO '" + reference.getFullPathName().replace ("'", "''").toStdString() + "'");
    }
    {
        SQLite::Database db (reference.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        // Emptying the tables alone would let ids carry on from the run's last; without their
        // sqlite_sequence rows, numbering starts at 1 again.
        db.exec ("DELETE FROM files; DELETE FROM file_tags; DELETE FROM sqlite_sequence WHERE name IN ('files', 'file_tags')");
    }

    std::vector<std::pair<juce::File, std::vector<TagNode::Ptr>>> matched;
    for (const auto& file : files)
        matched.emplace_back (file, tagger.getTagsForFile (*source, file));

    const auto refused = storeOneByOne (reference, *source, matched);

    EXPECT_EQ (tagger.getResult().notAddedFiles, refused);
    // The two repeated entries, the file beside the root and the one the trigger stops. The
    // vanished file and those in No Row are stored.
    EXPECT_EQ (refused.size(), 4);
    // The sequence rows would differ if refused files had used up ids after the last stored one,
    // which the table rows alone would not show.
    for (const auto* sql : { "SELECT * FROM files ORDER BY id", "SELECT * FROM file_tags ORDER BY id",
                             "SELECT * FROM sqlite_sequence WHERE name IN ('files', 'file_tags') ORDER BY name" })
        EXPECT_EQ (rows (sql), test::queryRows (reference, sql)) << sql;

    EXPECT_EQ (number ("SELECT count(*) FROM files WHERE folder_id IS NULL"), number ("SELECT count(*) FROM files WHERE path LIKE 'No Row%'"));
    // Keeps the comparison above from passing as 0 equals 0.
    EXPECT_GT (number ("SELECT count(*) FROM files WHERE path LIKE 'No Row%'"), 0);
    EXPECT_EQ (text ("SELECT timestamp || '|' || filesize FROM files WHERE name = '" + vanished.getFileName().toStdString() + "'"), "0|0");
}

TEST_F (TaggerTest, TheTaggedCountNeverPassesTheFileCount)
{
    // The source expects one file and is given three; the count is held at 1 in memory and in the
    // database.
    const auto source = makeSource ("Few", 1);
    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, {}, { wav ("Few/a kick.wav"), wav ("Few/b kick.wav"), wav ("Few/c kick.wav") }, 0.0, 1.0);

    EXPECT_EQ (source->getTaggedCount(), 1);
    EXPECT_EQ (text ("SELECT tagged_count FROM filesources"), "1");
}

TEST_F (TaggerTest, AnExitBeforeTheFirstFileCommitsOnlyTheFolderRows)
{
    const auto source = makeSource ("Stopped", 2);
    IdleJob job;
    job.signalThreadShouldExit();

    Tagger tagger (services);
    tagger.tagFiles (&job, source, { folder / "Stopped/Sub" }, { wav ("Stopped/Sub/kick.wav"), wav ("Stopped/snare.wav") }, 0.0, 1.0);

    EXPECT_FALSE (tagger.getResult().complete);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 0);
    // The folder row stays although no file followed it: a stop commits what is there, where a
    // failure rolls it back.
    EXPECT_EQ (number ("SELECT count(*) FROM folders WHERE path = '" + (folder / "Stopped/Sub").getFullPathName().toStdString() + "'"), 1);
    EXPECT_EQ (rows ("SELECT status, tagged_count FROM filesources"), Rows { "4|0" });
    EXPECT_TRUE (events.get().empty());
}

TEST_F (TaggerTest, AFailedRunIsRolledBackWhole)
{
    const auto source = makeSource ("Broken", 1);
    // A folder outside the source has no parent row to hang from: adding it throws.
    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, { juce::File ("/") }, { wav ("Broken/kick.wav") }, 0.0, 1.0);

    EXPECT_EQ (tagger.getResult().source, source);
    // The wav lies inside the source and could be stored, but the folder's failure takes the whole
    // run with it.
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 0);
    EXPECT_EQ (rows ("SELECT status, tagged_count FROM filesources"), Rows { "4|0" });
    service.sources().setSourceName (source->getId(), "After");
    EXPECT_EQ (text ("SELECT name FROM filesources"), "After");
}

// A run grows the writer's page cache while it stores; what the writer had
// is back afterwards, whether the run stored or was rolled back.
TEST_F (TaggerTest, ARunGivesTheWritersPageCacheBackWhetherItStoredOrRolledBack)
{
    const auto cacheSize = [this] { return service.getDatabase().database().execAndGet ("PRAGMA cache_size").getInt(); };
    // A negative cache_size is a size in KiB, a positive one a number of pages. This value differs
    // from SQLite's usual default, so falling back to that default would not pass for restoring.
    service.getDatabase().database().exec ("PRAGMA cache_size=-1234");

    const auto stored = makeSource ("Stored", 2);
    Tagger (services).tagFiles (nullptr, stored, {}, { wav ("Stored/a kick.wav"), wav ("Stored/b snare.wav") }, 0.0, 1.0);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 2);
    EXPECT_EQ (cacheSize(), -1234);

    const auto broken = makeSource ("Broken", 1);
    Tagger (services).tagFiles (nullptr, broken, { juce::File ("/") }, { wav ("Broken/kick.wav") }, 0.0, 1.0);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 2);
    EXPECT_EQ (cacheSize(), -1234);
}

TEST_F (TaggerTest, ANewFileOfAWatchedFolderGetsTheFolderRowsItNeeds)
{
    const auto source = makeSource ("Watched", 0);
    Tagger tagger (services);

    EXPECT_TRUE (tagger.addNewFile (wav ("Watched/kick.wav")));
    EXPECT_EQ (number ("SELECT count(*) FROM folders"), 1);
    EXPECT_EQ (number ("SELECT child_count FROM folders"), 1);
    EXPECT_EQ (text ("SELECT file_count FROM filesources"), "1");

    // Stored already: refused, and nothing is counted twice.
    source->setFileCount (1);
    EXPECT_FALSE (tagger.addNewFile (folder / "Watched/kick.wav"));
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 1);
    EXPECT_EQ (number ("SELECT child_count FROM folders"), 1);
    EXPECT_EQ (text ("SELECT file_count FROM filesources"), "1");
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 1);

    // Beside the root, in the folder that holds it: no source covers it, and
    // no folder rows are made on the way up.
    EXPECT_FALSE (tagger.addNewFile (wav ("beside.wav")));
    EXPECT_EQ (number ("SELECT count(*) FROM folders"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 1);

    EXPECT_TRUE (tagger.addNewFile (wav ("Watched/Deep/Er/snare.wav")));
    // substr counts from 1: with a root path of length n the separator is at n + 1 and the
    // relative part starts at n + 2. The root's own row has parent_id 0 and is filtered out. Deep
    // gets a row as the parent of Er but holds no file itself, hence 0.
    EXPECT_EQ (rows ("SELECT substr(path, " + std::to_string (source->getRoot().getFullPathName().length() + 2) + "), child_count FROM folders "
                     "WHERE parent_id != 0 ORDER BY path"),
               (Rows { "Deep|0", "Deep/Er|1" }));
    EXPECT_EQ (number ("SELECT count(*) FROM files f JOIN folders d ON d.id = f.folder_id WHERE f.name = 'snare.wav' AND d.path LIKE '%Er'"), 1);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 1);

    // A file in a folder next to the root throws, where one directly beside the root returned
    // false above. Neither leaves a file row.
    EXPECT_THROW (tagger.addNewFile (wav ("Elsewhere/kick.wav")), std::runtime_error);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 2);
}

} // namespace vexa
