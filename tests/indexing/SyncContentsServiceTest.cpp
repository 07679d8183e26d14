/*
 * Drives a sync service against a temporary library and checks that the database, the counts held
 * in memory and the requests made to the plug-in instances agree after changes on disk. One group
 * of tests makes real file operations under the system's watcher and runs the message loop until
 * the database shows the result. A second group hands changes straight to the service's listener,
 * which lets a test choose batches, lost events and the moment the library flag is taken. The last
 * group scans a library and lets the start-up search look for differences. The library state and
 * the tags are shared objects, so the fixtures clear them at the start, and destroy the service
 * before they release the flag.
 */
#include "indexing/SyncContentsService.h"
#include "platform/InotifyFolderWatcher.h"
#include "state/StringHash.h"
#include "state/SourceStatus.h"

#include "support/DatabaseTestHelpers.h"
#include "support/FixtureSource.h"
#include "support/LibraryJobFixture.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <tuple>

namespace vexa
{

namespace
{
    // What the service asked of the plug-in instances.
    struct RecordingInstances : SyncInstances
    {
        // A set folds repeated ids together, so a test can ask whether an item was forgotten but
        // not how often.
        void forgetCachedItems (const std::set<int>& ids) override { forgotten.insert (ids.begin(), ids.end()); }
        // Kept in call order with repeats, so a test can demand exactly one status message.
        void setCachedDownloadStatus (int fileId, int status) override { statuses.emplace_back (fileId, status); }
        void searchAgain() override { ++searches; }
        void runAnalysisIfRequired() override { ++analysisRuns; }
        void askRefreshLibraries() override { ++refreshQuestions; }
        void sourceDisappeared() override
        {
            // Counted before the hook runs, so the hook already sees its own call in the total.
            ++disappearances;

            // The hook is optional; calling an empty std::function would throw.
            if (onSourceDisappeared)
                onSourceDisappeared();
        }

        std::set<int> forgotten;
        std::vector<std::pair<int, int>> statuses;
        int searches = 0, analysisRuns = 0, refreshQuestions = 0, disappearances = 0;
        std::function<void()> onSourceDisappeared;
    };

    // Reports what a test tells it to, as the system's watcher would.
    struct ScriptedWatcher : FolderWatcher
    {
        void addFolder (const juce::File& root) override { folders.push_back (root); }
        // Takes out one entry per call, the latest added, and leaves earlier duplicates. A root
        // that is not in the list changes nothing.
        void removeFolder (const juce::File& root) override
        {
            // Searching backwards yields a reverse iterator, whose base() lies one past its
            // element. With folders { a, b, a } the search for a stops at index 2; it.base() would
            // be end(), while std::next (it).base() is index 2, the entry to erase.
            const auto it = std::find (folders.rbegin(), folders.rend(), root);
            if (it != folders.rend())
                folders.erase (std::next (it).base());
        }
        std::vector<juce::File> getWatchedFolders() const override { return folders; }
        void setListener (Listener* newListener) override { listener = newListener; }

        // Calls the listener on the test's own thread before returning, so the queue can be
        // inspected right afterwards. A listener must have been set, as the pointer is not
        // checked.
        void report (std::vector<FolderChange> changes) { listener->folderChanged (changes); }

        std::vector<juce::File> folders;
        Listener* listener = nullptr;
    };

    // Opens a database in a temporary folder with one empty library and offers readers for the
    // stored and the in-memory state. It makes no service, so a derived fixture can pick the
    // watcher and decide when syncing starts.
    struct SyncFixture : ::testing::Test
    {
        void SetUp() override
        {
            // The tag model is shared through a SharedResourcePointer, so tags and file links left
            // by another holder would otherwise show up in this test's use counts.
            tags->resetTree();
            tags->clearFileTagMap();
            ASSERT_TRUE (data.open (databaseFile, true));
            // The dictionary stored, so the tags' use counts can be read back.
            data.tags().loadTags();
            // Comes after the database is open, because the source is made from the data service.
            source = std::make_unique<test::FixtureSource> (data, folder / "Library");
            // The total also lives in a shared object. Starting from zero is what lets counts() be
            // compared with fixed strings.
            library->setTotalFileCount (0);
        }

        // Some tests end while they hold the library flag, and a failed ASSERT can leave one
        // early. Releasing it here keeps the shared flag from blocking the next test.
        void TearDown() override
        {
            tags->resetTree();
            library->releaseLibraryOperation();
        }

        // Reads through the database file's path instead of asking the data service, so a check
        // does not depend on the objects under test.
        std::string query (const std::string& sql) { return test::queryText (databaseFile, sql); }
        // The table name is pasted into the SQL as it is, so it must be a plain identifier.
        int rowCount (const std::string& table) { return std::stoi (query ("SELECT count(*) FROM " + table)); }

        // Looks a row up by name alone, without its folder, so a test needs distinct file names.
        // The name is put between single quotes and must contain none. The result is -1 when there
        // is no such row.
        int fileId (const juce::String& name)
        {
            const auto text = query ("SELECT id FROM files WHERE name = '" + name.toStdString() + "'");
            return text.empty() ? -1 : std::stoi (text);
        }

        // The lookup's result is dereferenced unchecked, so the library must still hold the
        // source.
        FileSource& sourceState() { return *library->getSource (source->getId()); }

        // A source's file and tagged counts as the database and the source hold them.
        std::string sourceCounts (int sourceId)
        {
            const auto state = library->getSource (sourceId);
            // The database comes first and the source in memory second. Three files of which two
            // are tagged read "3/2 3/2"; if only the row had been updated from two files, the text
            // would be "3/2 2/2".
            return query ("SELECT file_count || '/' || tagged_count FROM filesources WHERE id = " + std::to_string (sourceId))
                   + " " + std::to_string (state->getFileCount()) + "/" + std::to_string (state->getTaggedCount());
        }

        // Counts as the database, the source and the library hold them.
        std::string counts() { return sourceCounts (source->getId()) + " " + std::to_string (library->getTotalFileCount()); }

        // Members are destroyed in reverse order: the source goes before the data service it was
        // made from, and the folder goes last, after everything that may still use files in it.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        LocalDataService data;
        juce::SharedResourcePointer<LibraryState> library;
        juce::SharedResourcePointer<TagsModel> tags;
        juce::SharedResourcePointer<MainLog> log;
        std::unique_ptr<test::FixtureSource> source;
        RecordingInstances instances;
    };

    // The service on the system's watcher, watching the fixture's library.
    struct SyncContentsServiceTest : SyncFixture
    {
        // The base has to run first, as the service is built on the open database and the library
        // made there.
        void SetUp() override
        {
            SyncFixture::SetUp();
            service = std::make_unique<SyncContentsService> (data, *library, *tags, *log, watcher, &instances);
            service->startAutoSync();
        }

        // The service goes while the tags, the library and the database are still in place; only
        // then does the base clear the tree and release the flag.
        void TearDown() override
        {
            service.reset();
            SyncFixture::TearDown();
        }

        // The service's results arrive while messages are dispatched, so a plain sleep on this
        // thread would hold up what the condition is waiting for.
        bool waitFor (const std::function<bool()>& condition) { return test::runMessageLoopUntil (condition, test::generousWaitMs); }

        // A file written straight into the library, stored by the service.
        int addThroughSync (const juce::String& relativePath)
        {
            const auto file = root().getChildFile (relativePath);
            // EXPECT instead of ASSERT, because a fatal assertion returns without a value and
            // cannot be used in a function that returns an int. After a timeout the caller gets -1
            // and the test goes on as failed.
            EXPECT_TRUE (test::writeWav (file));
            EXPECT_TRUE (waitFor ([&] { return fileId (file.getFileName()) >= 0; })) << relativePath;
            return fileId (file.getFileName());
        }

        juce::File root() const { return source->getRoot(); }

        // Declared before the service, so it outlives the service that refers to it.
        InotifyFolderWatcher watcher { *log };
        std::unique_ptr<SyncContentsService> service;
    };
}

TEST_F (SyncContentsServiceTest, ANewFileIsTaggedOnceWithItsFoldersAndCounted)
{
    const auto id = addThroughSync ("Drums/Kicks/Kick 01.wav");

    const auto kick = tags->getTagByHash (stringHash ("Kick"));
    ASSERT_NE (kick, nullptr);
    EXPECT_EQ (query ("SELECT count(*) FROM files"), "1");
    // DISTINCT folds several rows linking the file to the same tag into one id. The check is that
    // the link exists, not how many rows express it.
    EXPECT_EQ (query ("SELECT group_concat(DISTINCT tag_id) FROM file_tags WHERE file_id = " + std::to_string (id) + " AND tag_id = "
                      + std::to_string (kick->getId())),
               std::to_string (kick->getId()));
    EXPECT_EQ (query ("SELECT count(*) FROM folders WHERE path LIKE '%Kicks'"), "1");
    // Read from the left: one file and one tagged in the source's row, the same in the source in
    // memory, then one file in the library's total. These are waited for, since the file's row may
    // be visible before the counts are.
    EXPECT_TRUE (waitFor ([&] { return counts() == "1/1 1/1 1"; })) << counts();
    // New folders came with it: the user is asked to refresh.
    EXPECT_TRUE (waitFor ([&] { return instances.searches >= 1 && instances.refreshQuestions >= 1; }));

    // Written again: a change to a known file adds nothing.
    ASSERT_TRUE (test::writeWav (root().getChildFile ("Drums/Kicks/Kick 01.wav"), 100));
    // Acts as a marker: its row shows that the rewrite made before it has been handled, so the
    // checks below do not pass merely because nothing has happened yet.
    ASSERT_TRUE (test::writeWav (root().getChildFile ("Drums/marker.wav")));
    ASSERT_TRUE (waitFor ([&] { return fileId ("marker.wav") >= 0; }));
    EXPECT_EQ (query ("SELECT count(*) FROM files WHERE name = 'Kick 01.wav'"), "1");
    EXPECT_TRUE (waitFor ([&] { return counts() == "2/2 2/2 2"; })) << counts();
    EXPECT_TRUE (waitFor ([&] { return instances.analysisRuns >= 1; }));
}

TEST_F (SyncContentsServiceTest, ANewFileIsCountedByOneWriteAndTheCountsEqualARecount)
{
    {
        // The direct connection lives only in this block and is closed before the service has
        // anything to store.
        auto db = test::openDirectly (databaseFile);
        db.exec ("CREATE TABLE count_writes (source_id INTEGER)");
        // Logs one line per source row updated by a statement that sets either count, even when
        // the value stays the same. One statement setting both counts logs once; two separate
        // statements would log twice.
        db.exec ("CREATE TRIGGER count_written AFTER UPDATE OF file_count, tagged_count ON filesources "
                 "BEGIN INSERT INTO count_writes VALUES (NEW.id); END");
    }

    const auto recount = [this]
    {
        // The test expects each stored file to be tagged, so the number of rows stands for both
        // halves of a pair. Two rows give "2/2 2/2 2", the form counts() returns.
        const auto files = query ("SELECT count(*) FROM files WHERE source_id = " + std::to_string (source->getId()));
        return files + "/" + files + " " + files + "/" + files + " " + files;
    };

    // Each change, the counts it leaves and the count writes so far.
    const std::vector<std::tuple<std::function<void()>, std::string, int>> steps {
        { [&] { addThroughSync ("A/kick.wav"); }, "1/1 1/1 1", 1 },
        { [&] { addThroughSync ("A/B/snare.wav"); }, "2/2 2/2 2", 2 },
        { [&] { EXPECT_TRUE (root().getChildFile ("A/kick.wav").deleteFile()); }, "1/1 1/1 1", 3 },
    };

    for (const auto& [change, expected, writes] : steps)
    {
        // The steps build on each other: the delete in the third needs the file from the first,
        // and the expected writes are running totals.
        change();
        EXPECT_TRUE (waitFor ([&] { return counts() == expected; })) << counts();
        EXPECT_EQ (counts(), recount());
        // Catches a write that the counts alone would hide, such as adding the file first and its
        // tagged count in a second statement.
        EXPECT_EQ (rowCount ("count_writes"), writes);
    }
}

TEST_F (SyncContentsServiceTest, ARenameOrMoveKeepsTheRowItsIdAndItsAnalysis)
{
    const auto id = addThroughSync ("A/loop.wav");
    {
        // The writer is given back at the end of the block. Keeping it would hold up the service,
        // which needs it to store the rename below.
        auto writer = data.getDatabase();
        test::FixtureRows (writer.database()).addSampleMeta (id, 123.0, 5, 2000, true);
    }

    const auto renamed = root().getChildFile ("A/renamed.wav");
    ASSERT_TRUE (root().getChildFile ("A/loop.wav").moveFileTo (renamed));
    // Waiting for the same id, not just for the new name, is the point: a rename handled as a
    // delete and a create would give the file another row, and its analysis would be lost.
    ASSERT_TRUE (waitFor ([&] { return fileId ("renamed.wav") == id; }));

    // Moved into a folder the watcher already knows (a folder made that
    // instant may be watched after the move, which then counts as new).
    ASSERT_TRUE (root().getChildFile ("B").createDirectory());
    ASSERT_TRUE (waitFor ([&] { return query ("SELECT count(*) FROM folders WHERE path LIKE '%/B'") == "1"; }));
    const auto moved = root().getChildFile ("B/moved.wav");
    ASSERT_TRUE (renamed.moveFileTo (moved));
    ASSERT_TRUE (waitFor ([&] { return fileId ("moved.wav") == id; }));

    EXPECT_EQ (query ("SELECT path FROM files WHERE id = " + std::to_string (id)), "B");
    // The tag rows carry their own copy of the path and the name, so moving the file's row alone
    // would leave them pointing to the old place.
    EXPECT_EQ (query ("SELECT DISTINCT file_path || '/' || file_name FROM file_tags WHERE file_id = " + std::to_string (id)), "B/moved.wav");
    // The analysis is found by the file's id, so it survives the move only because the id does.
    EXPECT_EQ (query ("SELECT tempo || ' ' || key FROM sample_meta WHERE id = " + std::to_string (id)), "123.0 5");
    EXPECT_EQ (rowCount ("files"), 1);
    EXPECT_TRUE (waitFor ([&] { return instances.forgotten.count (id) == 1; }));
    EXPECT_TRUE (waitFor ([&] { return counts() == "1/1 1/1 1"; })) << counts();

    // A whole folder moved keeps its files' rows too.
    ASSERT_TRUE (root().getChildFile ("B").moveFileTo (root().getChildFile ("C")));
    ASSERT_TRUE (waitFor ([&] { return query ("SELECT path FROM files WHERE id = " + std::to_string (id)) == "C"; }));
}

// Moved on disk into another library, files and whole folders take their
// counts along: file, tagged and analysed counts of both libraries, the
// folders' file counts, and the instances' items read again.
TEST_F (SyncContentsServiceTest, FilesAndFoldersMovedIntoAnotherLibraryTakeTheirCountsAlong)
{
    // This library is made after SetUp has started the service, so it has to be watched explicitly
    // on the next line.
    test::FixtureSource other (data, folder / "Other", "Other");
    service->startWatching (other.getRoot());

    const auto loose = addThroughSync ("loose.wav");
    const auto a = addThroughSync ("Drums/a.wav");
    const auto b = addThroughSync ("Drums/Sub/b.wav");
    addThroughSync ("stays.wav");
    ASSERT_TRUE (waitFor ([&] { return counts() == "4/4 4/4 4"; })) << counts();

    // loose.wav and a.wav analysed, as the analysis service counts them.
    {
        // Writing the columns directly changes the database only. The source's analysed count in
        // memory is set separately below: four files less two unanalysed gives two.
        auto writer = data.getDatabase();
        writer.database().exec ("UPDATE files SET hash = 'h', filesize = 1, date_added = '2026-01-01' WHERE id IN ("
                                + std::to_string (loose) + ", " + std::to_string (a) + ")");
    }
    library->setUnanalysedCount (source->getId(), 2);

    const auto state = [&]
    {
        const auto folderFiles = [&] (int sourceId)
        {
            return query ("SELECT sum(child_count) FROM folders WHERE source_id = " + std::to_string (sourceId));
        };

        // For each library the text holds the file and tagged counts from the database and from
        // memory, the analysed count, and the sum of its folders' file counts. The library's total
        // comes last. A single string makes the wait succeed only when all the parts agree at the
        // same moment.
        return sourceCounts (source->getId()) + " " + std::to_string (sourceState().getAnalysedCount()) + " "
               + folderFiles (source->getId()) + " | " + sourceCounts (other.getId()) + " "
               + std::to_string (other.get().getAnalysedCount()) + " " + folderFiles (other.getId()) + " | "
               + std::to_string (library->getTotalFileCount());
    };
    ASSERT_EQ (state(), "4/4 4/4 2 4 | 0/0 0/0 0 0 | 4");

    // An analysed file moves: the first library goes from 4 files with 2 analysed to 3 with 1, the
    // other from none to 1 with 1. The total stays at 4, as nothing was added or removed overall.
    ASSERT_TRUE (root().getChildFile ("loose.wav").moveFileTo (other.getRoot().getChildFile ("loose.wav")));
    EXPECT_TRUE (waitFor ([&] { return state() == "3/3 3/3 1 3 | 1/1 1/1 1 1 | 4"; })) << state();
    EXPECT_TRUE (waitFor ([&] { return instances.forgotten.count (loose) == 1; }));

    // The folder carries a.wav, which is analysed, and Sub/b.wav, which is not. So two files but
    // only one analysed file change sides: 3 with 1 becomes 1 with 0, and 1 with 1 becomes 3 with
    // 2.
    ASSERT_TRUE (root().getChildFile ("Drums").moveFileTo (other.getRoot().getChildFile ("Drums")));
    EXPECT_TRUE (waitFor ([&] { return state() == "1/1 1/1 0 1 | 3/3 3/3 2 3 | 4"; })) << state();
    // Yields a single id only when both files have changed library; if one had stayed behind, two
    // ids would be listed.
    EXPECT_EQ (query ("SELECT group_concat(DISTINCT source_id) FROM files WHERE id IN (" + std::to_string (a) + ", " + std::to_string (b) + ")"),
               std::to_string (other.getId()));
    EXPECT_TRUE (waitFor ([&] { return instances.forgotten.count (a) == 1 && instances.forgotten.count (b) == 1; }))
        << "their items hold the old paths";
    // A lower bound, because storing the files at the start may have asked for searches as well.
    EXPECT_GE (instances.searches, 2);
}

TEST_F (SyncContentsServiceTest, ADeleteAndANewFileInOneBurstAreNeverTakenForARename)
{
    const auto oldId = addThroughSync ("A/old.wav");
    {
        // Gives the old file an analysis that would wrongly pass to the new one if the pair were
        // taken for a rename.
        auto writer = data.getDatabase();
        test::FixtureRows (writer.database()).addSampleMeta (oldId, 90.0, 3, 1000, false);
    }

    ASSERT_TRUE (root().getChildFile ("A/old.wav").deleteFile());
    ASSERT_TRUE (test::writeWav (root().getChildFile ("A/other.wav")));

    // Both halves go into one condition, as seeing the new row alone would not prove that the old
    // one has gone.
    ASSERT_TRUE (waitFor ([&] { return fileId ("other.wav") >= 0 && fileId ("old.wav") < 0; }));
    EXPECT_NE (fileId ("other.wav"), oldId);
    // The deleted file's analysis must leave with its row, and the new file has none yet.
    EXPECT_EQ (query ("SELECT count(*) FROM sample_meta"), "0");
    EXPECT_TRUE (waitFor ([&] { return counts() == "1/1 1/1 1"; })) << counts();
}

TEST_F (SyncContentsServiceTest, DeletedFilesAndFoldersLeaveWithTheirCountsAndOtherFilesChangeNothing)
{
    addThroughSync ("keep.wav");
    addThroughSync ("Drums/a.wav");
    addThroughSync ("Drums/Sub/b.wav");
    addThroughSync ("Drums/Sub/c.wav");
    ASSERT_TRUE (waitFor ([&] { return counts() == "4/4 4/4 4"; })) << counts();

    // Files that are no rows of the library: the counts stay true. Events
    // are applied in order, so once the marker has gone they have been too.
    root().getChildFile ("notes.txt").replaceWithText ("x");
    root().getChildFile ("Drums/.DS_Store").replaceWithText ("x");
    addThroughSync ("marker.wav");
    ASSERT_TRUE (root().getChildFile ("notes.txt").deleteFile());
    ASSERT_TRUE (root().getChildFile ("Drums/.DS_Store").deleteFile());
    ASSERT_TRUE (root().getChildFile ("marker.wav").deleteFile());
    ASSERT_TRUE (waitFor ([&] { return fileId ("marker.wav") < 0; }));
    EXPECT_TRUE (waitFor ([&] { return counts() == "4/4 4/4 4"; })) << counts();
    EXPECT_EQ (rowCount ("files"), 4);

    ASSERT_TRUE (root().getChildFile ("Drums/a.wav").deleteFile());
    ASSERT_TRUE (waitFor ([&] { return fileId ("a.wav") < 0; }));
    EXPECT_TRUE (waitFor ([&] { return counts() == "3/3 3/3 3"; })) << counts();

    // Only Sub/b.wav and Sub/c.wav are still in the folder, so the counts drop from 3 to 1 and
    // keep.wav remains. The files in the subfolder must be found through the deleted parent.
    ASSERT_TRUE (root().getChildFile ("Drums").deleteRecursively());
    ASSERT_TRUE (waitFor ([&] { return rowCount ("files") == 1; }));
    EXPECT_TRUE (waitFor ([&] { return counts() == "1/1 1/1 1"; })) << counts();
    // Tag links that outlived their file would show up here, even though the file counts are
    // already right.
    EXPECT_EQ (query ("SELECT count(*) FROM file_tags WHERE file_id NOT IN (SELECT id FROM files)"), "0");
    // The pattern also matches Drums/Sub, so the rows of nested folders have to go too.
    EXPECT_EQ (query ("SELECT count(*) FROM folders WHERE path LIKE '%Drums%'"), "0");
}

// Analysed files deleted on disk leave the analysed count too, or the share
// analysed the header shows would grow past the files there are.
TEST_F (SyncContentsServiceTest, DeletedAnalysedFilesLeaveTheAnalysedCount)
{
    std::vector<int> analysed;

    for (const auto* name : { "kept.wav", "loose.wav", "Drums/a.wav", "Drums/Sub/c.wav" })
        analysed.push_back (addThroughSync (name));

    // The one file without an analysis. It shares a folder with analysed ones, so deleting the
    // folder shows whether the two kinds are counted apart.
    addThroughSync ("Drums/b.wav");
    {
        juce::StringArray ids;

        for (const auto id : analysed)
            ids.add (juce::String (id));

        auto writer = data.getDatabase();
        writer.database().exec ("UPDATE files SET hash = 'h', filesize = 1, date_added = '2026-01-01' WHERE id IN ("
                                + ids.joinIntoString (", ").toStdString() + ")");
    }
    // Five files less one unanalysed gives the analysed count of 4 that ends the state below.
    library->setUnanalysedCount (source->getId(), 1);
    const auto state = [&] { return counts() + " " + std::to_string (sourceState().getAnalysedCount()); };
    ASSERT_EQ (state(), "5/5 5/5 5 4");

    ASSERT_TRUE (root().getChildFile ("loose.wav").deleteFile());
    EXPECT_TRUE (waitFor ([&] { return state() == "4/4 4/4 4 3"; })) << state();

    // The folder holds a.wav, b.wav and Sub/c.wav, of which b.wav is not analysed. Files fall from
    // 4 to 1, but analysed ones only from 3 to 1; taking off all three would leave 0.
    ASSERT_TRUE (root().getChildFile ("Drums").deleteRecursively());
    EXPECT_TRUE (waitFor ([&] { return state() == "1/1 1/1 1 1"; })) << state();
}

TEST_F (SyncContentsServiceTest, AVanishedRootStartsTheMissingCheckAndItsReturnClearsKeepMissing)
{
    data.sources().setSourceStatus (source->getId(), SourceStatus::UpToDate | SourceStatus::KeepMissing);
    // The flag has to reach the library's source before the root disappears, or its later absence
    // would prove nothing.
    ASSERT_TRUE (waitFor ([&] { return sourceState().hasStatus (SourceStatus::KeepMissing); }));

    // What the instances do about it (a question, a library job) may need the
    // flag and the writer: the service holds neither while it tells them.
    bool flagFree = false, writerFree = false;
    // Runs inside the service's call to sourceDisappeared, the moment at which the flag and the
    // writer have to be free.
    instances.onSourceDisappeared = [&]
    {
        flagFree = ! library->isLibraryOperationHeld();
        std::atomic<bool> written { false };
        // Asks for the writer on another thread, so that a writer still held appears as a wait
        // that runs out instead of blocking this thread inside the hook. The writer obtained is
        // given back at once.
        std::thread other ([&] { data.getDatabase(); written = true; });
        writerFree = test::waitUntil ([&] { return written.load(); }, test::generousWaitMs);
        // The thread refers to the local variable written, so it must end before the hook returns;
        // destroying a thread that can still be joined would also terminate the process.
        other.join();
    };

    ASSERT_TRUE (root().deleteRecursively());
    ASSERT_TRUE (waitFor ([&] { return instances.disappearances == 1; }));
    EXPECT_TRUE (flagFree);
    EXPECT_TRUE (writerFree);

    ASSERT_TRUE (root().createDirectory());
    ASSERT_TRUE (waitFor ([&] { return ! sourceState().hasStatus (SourceStatus::KeepMissing); }));
    // Only KeepMissing is removed. The UpToDate bit set along with it has to survive.
    EXPECT_EQ (query ("SELECT status FROM filesources WHERE id = " + std::to_string (source->getId())), std::to_string (SourceStatus::UpToDate));

    // Watched again.
    addThroughSync ("after.wav");
}

TEST_F (SyncContentsServiceTest, AFolderThatArrivesWithContentAsksForARefresh)
{
    const auto outside = folder / "Pack";
    // The folder is filled outside the library and then moved in whole, so the file inside is not
    // written under a watched folder.
    ASSERT_TRUE (test::writeWav (outside.getChildFile ("x.wav")));
    ASSERT_TRUE (outside.moveFileTo (root().getChildFile ("Pack")));
    ASSERT_TRUE (waitFor ([&] { return instances.refreshQuestions == 1; }));

    // An empty one becomes a folder row.
    ASSERT_TRUE (root().getChildFile ("Empty").createDirectory());
    EXPECT_TRUE (waitFor ([&] { return query ("SELECT count(*) FROM folders WHERE path LIKE '%Empty'") == "1"; }));
}

TEST_F (SyncContentsServiceTest, ABurstOfThousandsOfFilesIsStoredWithoutLosingOne)
{
    constexpr int fileCount = 2000;
    const auto burst = root().getChildFile ("Burst");
    ASSERT_TRUE (burst.createDirectory());
    // The copies start only once the folder has its row, so the burst tests the storing of files
    // and not the discovery of a new folder.
    ASSERT_TRUE (waitFor ([&] { return query ("SELECT count(*) FROM folders WHERE path LIKE '%Burst'") == "1"; }));

    const auto wav = folder / "one.wav";
    ASSERT_TRUE (test::writeWav (wav, 64));

    for (int i = 0; i < fileCount; ++i)
        ASSERT_TRUE (wav.copyFileTo (burst.getChildFile ("hit " + juce::String (i) + ".wav")));

    // Waits for equality, so one lost file makes this time out, and the message shows how many did
    // arrive.
    ASSERT_TRUE (waitFor ([&] { return rowCount ("files") == fileCount; })) << rowCount ("files");
    const auto expected = std::to_string (fileCount) + "/" + std::to_string (fileCount);
    EXPECT_TRUE (waitFor ([&] { return counts() == expected + " " + expected + " " + std::to_string (fileCount); })) << counts();
    // The folder's own count is kept apart from the source's counts and could drift from them over
    // so many files.
    EXPECT_EQ (query ("SELECT child_count FROM folders WHERE path LIKE '%Burst'"), std::to_string (fileCount));
}

TEST_F (SyncContentsServiceTest, AStorePackFileDeletedIsNoLongerDownloadedAndThePackNotFullyDownloaded)
{
    const int packStatus = SourceStatus::UpToDate | SourceStatus::StorePack | SourceStatus::HasContent | SourceStatus::FullyDownloaded;
    data.sources().setSourceStatus (source->getId(), packStatus);
    // Set up before the file is written, so the line waited for below cannot slip by unseen.
    test::LogCapture capture;
    const auto file = source->addWav ("Pack/one.wav");
    // Reported once the new folder is watched.
    ASSERT_TRUE (waitFor ([&] { return capture.contains ("SyncContentsService:: putting file into queue. " + file.getFullPathName()); }));
    int id = -1;
    {
        // The row is inserted by hand because the service does not add files that appear in a
        // store pack. It starts with status 6, which the delete has to turn into 5.
        auto writer = data.getDatabase();
        test::FixtureRows rows (writer.database());
        test::FixtureRows::File row;
        row.name = "one.wav";
        row.sourceId = source->getId();
        row.path = "Pack";
        row.status = 6;
        row.folderId = rows.folderIdOf (file.getParentDirectory());
        id = rows.addFile (row);
    }
    // The status must have arrived in the source in memory before the delete, or the missing
    // FullyDownloaded bit checked later could be mere delay.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return sourceState().getStatus() == packStatus; }));

    // A file copied into a pack is no file of it; the delete comes last, so
    // once it is applied the copy has been looked at too.
    ASSERT_TRUE (test::writeWav (root().getChildFile ("new.wav")));
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (waitFor ([&] { return ! instances.statuses.empty(); }));

    EXPECT_EQ (query ("SELECT status FROM files WHERE id = " + std::to_string (id)), "5");
    // Compares the whole list, so a second message or one about the copied file would fail as
    // well.
    EXPECT_EQ (instances.statuses, (std::vector<std::pair<int, int>> { { id, 5 } }));
    EXPECT_FALSE (sourceState().hasStatus (SourceStatus::FullyDownloaded));
    // Clears one bit and expects the others unchanged, so the source is still a store pack with
    // content.
    EXPECT_EQ (query ("SELECT status FROM filesources WHERE id = " + std::to_string (source->getId())),
               std::to_string (packStatus & ~SourceStatus::FullyDownloaded));
    // Covers both files: one.wav keeps its row although it is gone from disk, and new.wav never
    // gets one.
    EXPECT_EQ (rowCount ("files"), 1);
}

//==============================================================================
// Driven through a scripted watcher.
struct SyncContentsServiceScripted : SyncFixture
{
    void SetUp() override
    {
        SyncFixture::SetUp();
        // Building the service is enough to make it the watcher's listener, as tests report
        // changes without calling startAutoSync. The start-up refresh therefore runs only in the
        // tests that ask for it.
        service = std::make_unique<SyncContentsService> (data, *library, *tags, *log, watcher, &instances);
    }

    void TearDown() override
    {
        // Goes before the base releases the flag, so a test can end with a refresh still waiting
        // for it.
        service.reset();
        SyncFixture::TearDown();
    }

    ScriptedWatcher watcher;
    std::unique_ptr<SyncContentsService> service;
};

TEST_F (SyncContentsServiceScripted, WaitsWithAGrowingButBoundedBackOffWhileALibraryJobHoldsTheFlag)
{
    test::LogCapture capture;
    const auto file = source->getRoot().getChildFile ("late.wav");
    ASSERT_TRUE (test::writeWav (file));

    // The test plays the library job: while it holds the flag the service may queue changes but
    // must not apply them.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    watcher.report ({ { FolderChange::created, file, {} } });

    // Each wait is twice the one before. Looking for the log lines one after another checks the
    // growth without measuring time.
    for (const auto wait : { 100, 200, 400 })
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return capture.contains ("SyncContentsService:: library locked, waiting " + juce::String (wait)); }));

    EXPECT_EQ (rowCount ("files"), 0);

    // However long the job holds it, the wait stops growing.
    const juce::String longest ("SyncContentsService:: library locked, waiting " + juce::String (SyncContentsService::longestBackoffMs));
    // A first and a last position that differ mean the longest wait was logged at least twice, so
    // the back-off has stayed at its limit instead of merely reaching it.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return capture.text().indexOf (longest) != capture.text().lastIndexOf (longest); }, 20000));
    EXPECT_FALSE (capture.contains ("waiting " + juce::String (SyncContentsService::longestBackoffMs * 2)));

    library->releaseLibraryOperation();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return fileId ("late.wav") >= 0; }, test::generousWaitMs));
    // A run that gets through puts the back-off at its first value again, so the next conflict
    // does not start with the longest wait.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return service->getBackoffMs() == SyncContentsService::firstBackoffMs; }, test::generousWaitMs));
}

TEST_F (SyncContentsServiceScripted, IgnoredNamesNeverReachTheQueue)
{
    const auto root = source->getRoot();
    // The first is ignored for its own name, the second for a folder in its path, although x.wav
    // would pass as a file.
    watcher.report ({ { FolderChange::created, root.getChildFile (".DS_Store"), {} },
                      { FolderChange::created, root.getChildFile ("AbletonTmp-0000/x.wav"), {} } });

    // No message loop is needed here, since the report has already gone through the listener when
    // it returns.
    EXPECT_EQ (service->getQueueSize(), 0u);
}

// What the system dropped is found by a refresh of that source alone, run on
// a thread of its own once no library job holds the flag.
TEST_F (SyncContentsServiceScripted, LostChangesAreRefreshedInTheirSourceOnceTheFlagIsFree)
{
    const auto root = source->getRoot();
    const auto kept = root.getChildFile ("A/kept.wav"), gone = root.getChildFile ("A/gone.wav");
    ASSERT_TRUE (test::writeWav (kept));
    ASSERT_TRUE (test::writeWav (gone));
    watcher.report ({ { FolderChange::created, kept, {} }, { FolderChange::created, gone, {} } });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return rowCount ("files") == 2; }));
    // Sets the baseline of one search and one analysis run. The totals of two expected later then
    // belong to the refresh alone.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return instances.searches == 1 && instances.analysisRuns == 1; }));

    // Changes nobody reported: in this library and in another one.
    ASSERT_TRUE (gone.deleteFile());
    ASSERT_TRUE (test::writeWav (root.getChildFile ("A/new kick.wav")));
    ASSERT_TRUE (test::writeWav (root.getChildFile ("A/new snare.wav")));
    ASSERT_TRUE (test::writeWav (root.getChildFile ("B/Deep/snare.wav")));
    test::FixtureSource other (data, folder / "Other", "Other");
    ASSERT_TRUE (test::writeWav (other.getRoot().getChildFile ("hat.wav")));

    test::LogCapture capture;
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    watcher.report ({ { FolderChange::eventsLost, root, {} } });
    // True straight after the report, while the flag is still taken: the refresh is remembered and
    // not dropped because the library is busy.
    EXPECT_TRUE (service->isRefreshingLostChanges());

    // The sync runs wait meanwhile too; their back-off is the clock here (the
    // event lies in no library, so it changes nothing when applied).
    watcher.report ({ { FolderChange::created, folder / "Elsewhere/x.wav", {} } });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return capture.contains ("SyncContentsService:: library locked, waiting 400"); }));
    EXPECT_EQ (rowCount ("files"), 2) << "nothing is applied while a job holds the flag";
    EXPECT_TRUE (service->isRefreshingLostChanges());

    library->releaseLibraryOperation();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! service->isRefreshingLostChanges(); }, 20000));

    // The file deleted unseen is gone, the three new ones are stored, and the one already known
    // appears once.
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT path || '/' || name FROM files ORDER BY path, name"),
               (std::vector<std::string> { "A/kept.wav", "A/new kick.wav", "A/new snare.wav", "B/Deep/snare.wav" }));
    EXPECT_EQ (query ("SELECT file_count || '/' || tagged_count FROM filesources WHERE id = " + std::to_string (source->getId())), "4/4");
    EXPECT_EQ (sourceState().getFileCount(), 4);
    EXPECT_EQ (sourceState().getTaggedCount(), 4);
    // Counts "new snare.wav" and "B/Deep/snare.wav". The other new file gives Kick its single use,
    // so the refresh has to update the stored use counts too.
    EXPECT_EQ (query ("SELECT use_count FROM tags WHERE name = 'Snare'"), "2");
    EXPECT_EQ (query ("SELECT use_count FROM tags WHERE name = 'Kick'"), "1");
    EXPECT_EQ (fileId ("hat.wav"), -1) << "only the source that lost its changes is refreshed";

    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return instances.searches == 2 && instances.analysisRuns == 2; }));
    EXPECT_EQ (instances.refreshQuestions, 0) << "nobody is asked: the refresh has been done";
    EXPECT_TRUE (capture.contains ("SyncContentsService:: refreshing source " + juce::String (source->getId()) + " after lost changes."));
    // Events that waited alongside the refresh must be used up as well, and the back-off returned
    // to its start.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return service->getQueueSize() == 0 && service->getBackoffMs() == SyncContentsService::firstBackoffMs; }));
    EXPECT_FALSE (library->isLibraryOperationHeld());

    // The service goes while its refresh still waits: the job that holds the
    // flag keeps it.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    watcher.report ({ { FolderChange::eventsLost, root, {} } });
    ASSERT_TRUE (service->isRefreshingLostChanges());
    service.reset();
    // Releasing a flag the service does not hold would let another job start while its holder is
    // still at work.
    EXPECT_TRUE (library->isLibraryOperationHeld());
}

// Between two slices of a long run the flag is free, and whoever takes it
// keeps it when the service goes.
TEST_F (SyncContentsServiceScripted, GoingMidRunLeavesTheFlagOfAnotherHolderAlone)
{
    // Large enough that the run has to pause part of the way through, which is what the wait below
    // tries to catch.
    constexpr int fileCount = 4000;
    const auto wav = folder / "one.wav";
    ASSERT_TRUE (test::writeWav (wav, 64));
    const auto longFolder = source->getRoot().getChildFile ("Long");
    ASSERT_TRUE (longFolder.createDirectory());

    std::vector<FolderChange> changes;

    for (int i = 0; i < fileCount; ++i)
    {
        const auto file = longFolder.getChildFile ("hit " + juce::String (i) + ".wav");
        ASSERT_TRUE (wav.copyFileTo (file));
        changes.push_back ({ FolderChange::created, file, {} });
    }

    // Reported in one call, so the service has the whole list at once and works it off in parts.
    watcher.report (changes);
    // A queue that is neither full nor empty means some changes have been applied and others are
    // still to come: the run is between two parts.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return service->getQueueSize() > 0 && service->getQueueSize() < (size_t) fileCount; }, 20000))
        << service->getQueueSize();

    // Can only succeed if the service gives the flag up between parts. The test then keeps it, and
    // TearDown releases it.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    service.reset();
    EXPECT_TRUE (library->isLibraryOperationHeld());
}

// The same file reported as new again and again is one row, counted once.
TEST_F (SyncContentsServiceScripted, ARepeatedCreateOfOneFileIsStoredAndCountedOnce)
{
    const auto kick = source->getRoot().getChildFile ("Kicks/kick.wav");
    ASSERT_TRUE (test::writeWav (kick));

    // The repeat sits within one report here, and in a later report below, after the first has
    // been stored. The two cases can fail separately: one depends on rows just added, the other on
    // rows already there.
    watcher.report ({ { FolderChange::created, kick, {} }, { FolderChange::created, kick, {} } });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return instances.searches == 1; }));
    watcher.report ({ { FolderChange::created, kick, {} }, { FolderChange::changed, kick, {} } });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return instances.searches == 2; }));

    EXPECT_EQ (rowCount ("files"), 1);
    EXPECT_EQ (query ("SELECT file_count || '/' || tagged_count FROM filesources WHERE id = " + std::to_string (source->getId())), "1/1");
    EXPECT_EQ (sourceState().getFileCount(), 1);
    EXPECT_EQ (library->getTotalFileCount(), 1);
    EXPECT_EQ (query ("SELECT child_count FROM folders WHERE path LIKE '%Kicks'"), "1");
    // Both the folder and the file name can suggest the tag, yet the file counts as one use of it.
    EXPECT_EQ (query ("SELECT use_count FROM tags WHERE name = 'Kick'"), "1");
}

} // namespace vexa

namespace vexa
{

TEST_F (SyncContentsServiceScripted, TheStartUpRefreshSearchesOnItsOwnThreadHoldingTheFlagAndAsksWhenLibrariesChanged)
{
    // The search's result decides what follows: true leads to one question to the user, false to
    // an analysis run, and neither case may lead to both.
    for (const bool found : { true, false })
    {
        test::LogCapture capture;
        instances = {};
        service = std::make_unique<SyncContentsService> (data, *library, *tags, *log, watcher, &instances);

        // Atomic because the search sets and reads them on its own thread while the test looks at
        // them from this one.
        std::atomic<bool> release { false }, running { false }, heldDuringRun { false }, refreshingDuringRun { false };
        // Needs no atomic: it is written before running is set, and read only after running has
        // been seen as true.
        juce::String threadName;
        service->setStartupChangeSearch ([&] (StartupRefreshThread& thread)
        {
            threadName = thread.getThreadName();
            heldDuringRun = library->isLibraryOperationHeld();
            refreshingDuringRun = library->isRefreshInProgress();
            running = true;
            // Keeps the search going until the test has looked at the flag. It also ends when the
            // thread is told to stop, so a test that fails early does not hold up the service's
            // end.
            test::waitUntil ([&] { return release.load() || thread.threadShouldExit(); });
            return found;
        });

        service->startAutoSync();
        // Starting twice must not start a second search: the checks below expect one question or
        // one analysis run, not two.
        service->startAutoSync();
        // Waits without running the message loop, so the search has to get going without help from
        // this thread.
        ASSERT_TRUE (test::waitUntil ([&] { return running.load(); }));
        EXPECT_FALSE (library->tryAcquireLibraryOperation()) << "held for the whole run";

        release = true;
        // Waits for either outcome, so a wrong choice fails at once in the checks below instead of
        // as a timeout.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return instances.refreshQuestions + instances.analysisRuns > 0; }));
        EXPECT_EQ (threadName, "Sync Contents");
        EXPECT_TRUE (heldDuringRun.load());
        EXPECT_TRUE (refreshingDuringRun.load());
        EXPECT_EQ (instances.refreshQuestions, found ? 1 : 0);
        EXPECT_EQ (instances.analysisRuns, found ? 0 : 1);
        EXPECT_FALSE (library->isRefreshInProgress());
        ASSERT_TRUE (library->tryAcquireLibraryOperation()) << "released at the end";
        // Gives back the flag taken by the check above, or the next round's refresh would find the
        // library busy.
        library->releaseLibraryOperation();
        EXPECT_TRUE (capture.contains ("SyncContentService::Thread:: refreshing sources."));
        EXPECT_TRUE (capture.contains ("SyncContentService::StartupRefreshThread:: exiting thread, finished."));
    }
}

TEST_F (SyncContentsServiceScripted, AJobTheUserStartsStopsTheStartUpRefreshAndABusyLibrarySkipsIt)
{
    std::atomic<bool> stopped { false };
    service->setStartupChangeSearch ([&] (StartupRefreshThread& thread)
    {
        // True only when the thread was asked to stop within the time allowed, so it tells a
        // stopped search from one that merely ran out.
        stopped = test::waitUntil ([&] { return thread.threadShouldExit(); }, 20000);
        return true;
    });
    service->startAutoSync();
    ASSERT_TRUE (test::waitUntil ([&] { return library->isLibraryOperationHeld(); }));

    service->stopStartupRefresh();
    // Both are needed: the search has noticed the request, and the flag has been let go after it.
    ASSERT_TRUE (test::waitUntil ([&] { return stopped.load() && ! library->isLibraryOperationHeld(); }));

    // A job already holds the flag: the start-up refresh leaves at once.
    test::LogCapture capture;
    service = std::make_unique<SyncContentsService> (data, *library, *tags, *log, watcher, &instances);
    std::atomic<bool> searched { false };
    service->setStartupChangeSearch ([&] (StartupRefreshThread&) { searched = true; return true; });
    // Taken before the start, so the refresh finds the library busy from the beginning. It must
    // neither wait for the flag nor call the search.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    service->startAutoSync();
    ASSERT_TRUE (test::waitUntil ([&] { return capture.contains ("SyncContentService::Thread:: exiting thread, Library is locked."); }));
    EXPECT_FALSE (searched.load());
    library->releaseLibraryOperation();

    // Gone while searching: the flag and the refresh state are let go.
    service = std::make_unique<SyncContentsService> (data, *library, *tags, *log, watcher, &instances);
    service->setStartupChangeSearch ([&] (StartupRefreshThread& thread)
    {
        test::waitUntil ([&] { return thread.threadShouldExit(); }, 20000);
        return false;
    });
    service->startAutoSync();
    ASSERT_TRUE (test::waitUntil ([&] { return library->isLibraryOperationHeld(); }));
    service.reset();
    // Checked without waiting, so the destructor has to see the search thread to its end before it
    // returns.
    EXPECT_FALSE (library->isLibraryOperationHeld());
    EXPECT_FALSE (library->isRefreshInProgress());
}

} // namespace vexa

namespace vexa
{

namespace
{
    // A library scanned as the user adds one, and the process's sync service
    // started on it as at a start-up, with its own search for changes.
    struct SyncStartupSearch : test::LibraryJobFixture
    {
        // True when the start-up asked whether to refresh.
        bool startUpAsks()
        {
            // The recorder and the watcher are declared before the sync service, so they outlive
            // it. No search is set, so the service uses its own.
            RecordingInstances recorded;
            ScriptedWatcher scripted;
            SyncContentsService sync (service, *library, *tags, *log, scripted, &recorded);
            sync.startAutoSync();
            // Either answer ends the wait, which is how "nothing changed" is told from a search
            // still running. If neither comes in time, the check fails and the function returns
            // false.
            EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorded.refreshQuestions + recorded.analysisRuns > 0; }, 20000));
            return recorded.refreshQuestions > 0;
        }

        // Sorted, so that two readings can be compared as whole lists.
        std::vector<std::string> fileRows() { return rows ("SELECT path || '/' || name FROM files ORDER BY path, name"); }
    };
}

TEST_F (SyncStartupSearch, FindsWhatChangedWhileNoInstanceRanAndOnlyLooks)
{
    wav ("Lib/A/kick 1.wav");
    wav ("Lib/A/kick 2.wav");
    wav ("Lib/B/snare.wav");
    ASSERT_NE (scan (folder / "Lib").source, nullptr);
    const auto stored = fileRows();
    ASSERT_EQ (stored.size(), 3u);

    EXPECT_FALSE (startUpAsks()) << "nothing changed";

    wav ("Lib/A/kick 3.wav");
    EXPECT_TRUE (startUpAsks()) << "a file added";
    // The search may only report the new file. Storing it is left to the refresh the user is asked
    // about.
    EXPECT_EQ (fileRows(), stored);

    // Removing the added file first brings that folder back to what is stored, so the next answer
    // can come only from the missing snare.
    ASSERT_TRUE ((folder / "Lib/A/kick 3.wav").deleteFile());
    ASSERT_TRUE ((folder / "Lib/B/snare.wav").deleteFile());
    EXPECT_TRUE (startUpAsks()) << "a file removed";
    EXPECT_EQ (fileRows(), stored);
    // Still three files, though only two are left on disk: looking must not touch the counts
    // either.
    EXPECT_EQ (rows ("SELECT file_count || '/' || tagged_count FROM filesources"), std::vector<std::string> { "3/3" });
}

} // namespace vexa
