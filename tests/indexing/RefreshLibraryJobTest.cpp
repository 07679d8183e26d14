/*
 * Drives the library jobs against real files in a temporary folder and a real database, then
 * compares the rows with the in-memory sources. Most tests scan a folder first, change the disk,
 * the database or the operation flag, run a job on the test's own thread, and read the result
 * through SQL. Refresh comes first, with its counts, statuses and interrupted scans; replacing,
 * removing and retagging follow. One library operation flag is shared by all jobs, so a test that
 * takes it plays the part of another job and must release it itself. Counts live both in the
 * filesources row and in the source object, and both have to agree.
 */
#include "indexing/LibraryOperationHold.h"
#include "indexing/RefreshLibraryJob.h"
#include "indexing/RemoveLibraryTask.h"
#include "indexing/ReplaceLibrariesJob.h"
#include "indexing/RetagAllJob.h"
#include "support/LibraryJobFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    struct RefreshLibraryJobTest : test::LibraryJobFixture
    {
        // Seven files: three in A, two in B, one in B/Deeper and one in C. The totals expected by
        // the tests below start from these numbers, so another file here changes them.
        std::shared_ptr<FileSource> makeLibrary()
        {
            wav ("Lib/A/kick 1.wav");
            wav ("Lib/A/kick 2.wav");
            wav ("Lib/A/kick 3.wav");
            wav ("Lib/B/snare 1.wav");
            wav ("Lib/B/snare 2.wav");
            wav ("Lib/B/Deeper/snare 3.wav");
            wav ("Lib/C/hat.wav");
            auto source = scan (folder / "Lib").source;
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
            // with a result does not allow.
            EXPECT_NE (source, nullptr);
            return source;
        }

        // The result tells whether the job saw a difference, not whether a row changed: a stray
        // text file makes it true and leaves the file rows as they were.
        bool refresh (test::FakeOverlay* overlay = nullptr)
        {
            RefreshLibraryJob job (services, overlay);
            job.runThread();
            return job.changed;
        }

        Rows fileRows() { return rows ("SELECT path, name FROM files ORDER BY path, name"); }
        // One row for each source, its two counts joined by a bar, as in 6|6.
        Rows countRows() { return rows ("SELECT file_count, tagged_count FROM filesources"); }
    };
}

TEST_F (RefreshLibraryJobTest, DeletedModifiedAndNewFoldersReachTheDatabaseAndTheNextRefreshFindsNothing)
{
    const auto source = makeLibrary();
    // A fresh scan must leave nothing to refresh. Otherwise the true further down would say
    // nothing about the changes made on disk.
    EXPECT_FALSE (refresh());

    (folder / "Lib/B").deleteRecursively();        // three files, one folder below
    (folder / "Lib/A/kick 2.wav").deleteFile();
    wav ("Lib/A/kick 4.wav");
    wav ("Lib/D/perc 1.wav");
    wav ("Lib/D/E/perc 2.wav");

    test::FakeOverlay overlay;
    EXPECT_TRUE (refresh (&overlay));

    // Seven files, less three under B and kick 2, plus kick 4 and the two perc files, leave six.
    EXPECT_EQ (fileRows(), (Rows { "A|kick 1.wav", "A|kick 3.wav", "A|kick 4.wav", "C|hat.wav", "D|perc 1.wav", "D/E|perc 2.wav" }));
    EXPECT_EQ (countRows(), Rows { "6|6" });
    EXPECT_EQ (source->getFileCount(), 6);
    EXPECT_EQ (source->getTaggedCount(), 6);
    // The pattern also matches B/Deeper, so the rows of folders below a deleted one must go too.
    EXPECT_EQ (number ("SELECT count(*) FROM folders WHERE path LIKE '%" + juce::String (juce::File::getSeparatorString()).toStdString() + "B%'"), 0);
    // Kick 1, kick 3 and kick 4 remain. All three snares lay under B, so that tag falls to zero.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 3);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 0);

    // Everything is in step now.
    test::LogCapture watcher;
    EXPECT_FALSE (refresh());
    EXPECT_TRUE (watcher.contains ("RefreshLibraryJob:: Source " + juce::String (source->getId()) + " not changed."));
    EXPECT_EQ (fileRows().size(), 6u);
}

TEST_F (RefreshLibraryJobTest, AfterEachRefreshTheSourceCountsEqualARecount)
{
    const auto source = makeLibrary();

    // What the disk does before each refresh.
    const std::vector<std::function<void()>> steps {
        [this]
        { wav ("Lib/A/kick 4.wav"); wav ("Lib/A/kick 5.wav"); },
        [this]
        { (folder / "Lib/A/kick 1.wav").deleteFile(); },
        [this]
        { (folder / "Lib/B").deleteRecursively(); wav ("Lib/D/perc 1.wav"); },
        [this]
        { (folder / "Lib/A/kick 3.wav").deleteFile(); wav ("Lib/C/hat 2.wav"); wav ("Lib/C/E/ride.wav"); },
    };

    // The steps build on each other, and a count that is off by one after one of them would stay
    // off in the next. The file totals run 7, 9, 8, 6, 7.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        steps[i]();
        EXPECT_TRUE (refresh()) << i;

        // The rows themselves are the measure, so the stored and in-memory counts are compared
        // with a fresh recount instead of fixed numbers.
        const auto files = number ("SELECT count(*) FROM files");
        EXPECT_EQ (countRows(), Rows { std::to_string (files) + "|" + std::to_string (files) }) << i;
        EXPECT_EQ (source->getFileCount(), files) << i;
        EXPECT_EQ (source->getTaggedCount(), files) << i;
    }
}

TEST_F (RefreshLibraryJobTest, FilesAndFoldersDeletedOnDiskTakeOnlyTheirOwnAnalysedFilesFromTheCount)
{
    const auto source = makeLibrary();
    // A file is analysed when it has a hash, a size and a date added, and its peak level is not
    // -1. The left join with coalesce keeps files without a sample_meta row: their level reads as
    // 0, so they still count.
    const auto analysedCount = [this]
    {
        return number ("SELECT count(*) FROM files LEFT JOIN sample_meta AS sm ON sm.id = files.id "
                       "WHERE hash <> '' AND filesize IS NOT NULL AND date_added IS NOT NULL AND coalesce (sm.peak_level, 0) <> -1");
    };

    // Three analysed, two of them in folders that stay; the rest not.
    test::openDirectly (databaseFile).exec ("UPDATE files SET hash = 'h', filesize = 1, date_added = '2026-01-01' "
                                            "WHERE name IN ('kick 1.wav', 'hat.wav', 'snare 3.wav')");
    // The rows were changed behind the library's back, so the source in memory has to be given the
    // same number before the refresh takes anything from it.
    source->setAnalysedCount (3);
    ASSERT_EQ (analysedCount(), 3);

    // A deleted folder with one analysed file of three, and an unanalysed file.
    (folder / "Lib/B").deleteRecursively();
    (folder / "Lib/A/kick 2.wav").deleteFile();
    // Four files go but only snare 3 was analysed, so the analysed count drops from 3 to 2.
    // Subtracting every deleted file would take it below zero.
    EXPECT_TRUE (refresh());
    EXPECT_EQ (analysedCount(), 2);
    EXPECT_EQ (source->getAnalysedCount(), 2);

    // An analysed file on its own.
    (folder / "Lib/A/kick 1.wav").deleteFile();
    // Now the deleted file is an analysed one in a folder that stays: 2 becomes 1. Only kick 3 and
    // hat are left of the seven.
    EXPECT_TRUE (refresh());
    EXPECT_EQ (analysedCount(), 1);
    EXPECT_EQ (source->getAnalysedCount(), 1);
    EXPECT_EQ (source->getFileCount(), 2);
}

TEST_F (RefreshLibraryJobTest, StrayFilesMarkAFolderModifiedButNeverChangeItsRows)
{
    makeLibrary();
    const auto before = fileRows();

    // A non-audio file: found once, then the folder is in step again.
    // Folder times are kept to the second: the change is dated a little later, as it would be.
    (folder / "Lib/A/notes.txt").replaceWithText ("hello");
    (folder / "Lib/A").setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    EXPECT_TRUE (refresh());
    // The second run finds nothing, so the first must have stored the folder's new state even
    // though it had no file row to write.
    EXPECT_FALSE (refresh());
    EXPECT_EQ (fileRows(), before);

    // A resource fork counts on disk and never in the database: the folder looks modified each time.
    wav ("Lib/C/._hat.wav");
    EXPECT_TRUE (refresh());
    EXPECT_TRUE (refresh());
    EXPECT_EQ (fileRows(), before);
    EXPECT_EQ (countRows(), Rows { "7|7" });
}

TEST_F (RefreshLibraryJobTest, AKeepMissingSourceIsLeftAloneUntilItsRootIsBack)
{
    const auto source = makeLibrary();
    service.sources().setSourceStatus (source->getId(), SourceStatus::UpToDate | SourceStatus::KeepMissing);
    const auto away = folder / "Away";
    // Moving the root away makes the whole source missing at once while its files stay intact, so
    // they can be brought back unchanged.
    ASSERT_TRUE ((folder / "Lib").moveFileTo (away));

    EXPECT_FALSE (refresh());
    // None of these seven files is at its stored path now, yet their rows stay.
    EXPECT_EQ (fileRows().size(), 7u);
    EXPECT_TRUE (source->hasStatus (SourceStatus::KeepMissing));

    ASSERT_TRUE (away.moveFileTo (folder / "Lib"));
    // A new file gives the refresh something to store once the root is back, so the eighth row
    // shows that the source is handled normally again.
    wav ("Lib/C/hat 2.wav");

    EXPECT_TRUE (refresh());
    EXPECT_FALSE (source->hasStatus (SourceStatus::KeepMissing));
    EXPECT_EQ (number ("SELECT status & 16 FROM filesources"), 0);
    EXPECT_EQ (fileRows().size(), 8u);
}

TEST_F (RefreshLibraryJobTest, ABusyFlagEndsARefreshThatMayNotWait)
{
    makeLibrary();
    wav ("Lib/C/new.wav");
    // The test holds the flag as another job would. Without skipIfBusy the job would have to wait
    // for a release that comes only after it returns.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());

    RefreshLibraryJob job (services, nullptr);
    job.skipIfBusy = true;
    job.runThread();

    EXPECT_FALSE (job.changed);
    EXPECT_EQ (fileRows().size(), 7u);
    // The flag must still be taken: a job that gave up waiting may not release what it never
    // acquired. The release below is the test's own.
    EXPECT_FALSE (library->tryAcquireLibraryOperation());
    library->releaseLibraryOperation();
}

TEST_F (RefreshLibraryJobTest, TheStartUpModeOnlyDetectsAndStopsWithItsThread)
{
    makeLibrary();
    (folder / "Lib/B").deleteRecursively();
    wav ("Lib/C/new.wav");
    const auto before = fileRows();

    // The thread is never started and its run is empty. The job runs on the test's thread and
    // needs this object only as the one whose exit signal can stop it.
    struct StartupThread : juce::Thread
    {
        StartupThread() : juce::Thread ("Sync Contents") {}
        void run() override {}
    } startupThread;

    // The start-up refresh holds the flag for its job.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    {
        RefreshLibraryJob job (services, nullptr, &startupThread);
        // Tells the job that its caller already has the flag. The job then neither waits for it
        // nor releases it, which the failed acquire further down confirms.
        job.lockHeld = true;
        job.skipKeepMissing = true;
        job.applyChanges = false;
        job.run();

        // The difference is reported, but with applyChanges off the deleted B and the new file in
        // C do not touch the rows.
        EXPECT_TRUE (job.changed);
        EXPECT_EQ (fileRows(), before);
    }
    {
        RefreshLibraryJob job (services, nullptr, &startupThread);
        job.lockHeld = true;
        // The signal is set before the run, so the job has to leave before it detects anything.
        // applyChanges is not turned off here, so unchanged rows show that it stopped in time.
        startupThread.signalThreadShouldExit();
        job.run();
        EXPECT_FALSE (job.changed);
        EXPECT_EQ (fileRows(), before);
    }
    EXPECT_FALSE (library->tryAcquireLibraryOperation());   // still the start-up refresh's
    library->releaseLibraryOperation();

    // A new thread object is needed: the exit signal of the first one stays set and would stop
    // this job as well.
    StartupThread nextStartupThread;
    RefreshLibraryJob applying (services, nullptr, &nextStartupThread);
    library->tryAcquireLibraryOperation();
    applying.lockHeld = true;
    applying.run();
    library->releaseLibraryOperation();
    EXPECT_TRUE (applying.changed);
    // Seven files less the three under B, plus the new one in C.
    EXPECT_EQ (fileRows().size(), 5u);
}

TEST_F (RefreshLibraryJobTest, AnInterruptedScanIsFinishedByTheNextRefresh)
{
    // So many files keep the tagger busy long enough for a 5 ms timer to step in before it is
    // done.
    wavs ("Big", "kick", 6000);

    test::FakeOverlay overlay;
    test::CallbackTimer poller;
    poller.onTick = [&]
    {
        const auto sources = library->getSources();

        // The source appears in the library only during the scan, so the list may still be empty
        // on early ticks. Waiting for more than ten tagged files puts the stop in the middle of
        // tagging.
        if (overlay.isShowing() && ! sources.empty() && sources.front()->getTaggedCount() > 10)
            overlay.pressCancel();
    };
    poller.startTimer (5);
    const auto source = scan (folder / "Big", &overlay).source;
    poller.stopTimer();
    service.fileTags().recountTagUsage(); // as the launcher does after a stop

    ASSERT_NE (source, nullptr);
    const auto stored = number ("SELECT count(*) FROM files");
    // Proves that the stop came before the end. With all 6000 stored the refresh would have
    // nothing to finish.
    ASSERT_LT (stored, 6000);

    EXPECT_TRUE (refresh());
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 6000);
    // Path and name together are distinct for each file, so none of those stored before the stop
    // was added a second time.
    EXPECT_EQ (number ("SELECT count(DISTINCT path || name) FROM files"), 6000);
    EXPECT_EQ (rows ("SELECT file_count, tagged_count, status FROM filesources"), Rows { "6000|6000|32" });
    // Files tagged before the stop and those tagged by the refresh each count once.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 6000);
}

// Whatever counts the interrupted run left, the finished source counts its files.
TEST_F (RefreshLibraryJobTest, AFinishedIncompleteSourceCountsEveryFileItHolds)
{
    const auto source = makeLibrary();
    (folder / "Lib/A/kick 1.wav").deleteFile();
    wav ("Lib/A/kick 4.wav");

    // One start is too low and one too high, so neither adding to the old counts nor keeping them
    // gives 7. In the first round a file has also been swapped on disk; in the second the disk is
    // in step, and only the status and the counts call for work.
    for (const auto& [files, tagged] : { std::pair<int, int> { 0, 0 }, { 20, 3 } })
    {
        service.sources().storeFileCounts (source->getId(), files, tagged);
        // The Tagging status marks the source as unfinished, which is what makes the refresh
        // complete it.
        service.sources().setSourceStatus (source->getId(), SourceStatus::Tagging);
        EXPECT_TRUE (refresh());

        const auto stored = number ("SELECT count(*) FROM files");
        EXPECT_EQ (stored, 7);
        EXPECT_EQ (countRows(), Rows { "7|7" }) << files;
        EXPECT_EQ (source->getFileCount(), 7) << files;
        EXPECT_EQ (source->getTaggedCount(), 7) << files;
    }
}

TEST_F (RefreshLibraryJobTest, AScanKilledInAnotherProcessIsFinishedByTheNextRefresh)
{
    // Ten folders of sixty files: number 599 lands in folder 9.
    for (int i = 0; i < 600; ++i)
        wav ("Killed/folder " + juce::String (i / 60) + "/snare " + juce::String (i) + ".wav");

    // A separate process works on the same database file, so killing it ends the scan with no
    // destructor or clean-up code run.
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { VEXA_SCAN_PROGRAM, "--database", databaseFile.getFullPathName(),
                                                  "--folder", (folder / "Killed").getFullPathName(), "--hang" },
                              juce::ChildProcess::wantStdOut));

    // A byte at a time: the framework's read waits for the whole buffer.
    juce::String output;
    char byte = 0;

    // The loop also ends when the child closes its output or fails to start its scan; the
    // assertion below then prints what it wrote.
    while (! output.contains ("tagging") && child.readProcessOutput (&byte, 1) == 1)
        output += juce::String::charToString (byte);

    ASSERT_TRUE (output.contains ("tagging")) << output;
    ASSERT_TRUE (child.kill());
    ASSERT_TRUE (child.waitForProcessToFinish (10000));

    // The source row and its root were written before tagging; the files went with the process.
    EXPECT_EQ (rows ("SELECT file_count, tagged_count, status FROM filesources"), Rows { "600|0|4" });
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 0);

    // The row was written by the other process, so this one has to load the sources from the
    // database before the library knows of an interrupted one.
    service.sources().getAllFileSources();
    ASSERT_EQ (library->getInterruptedSources().size(), 1u);

    EXPECT_TRUE (refresh());
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 600);
    EXPECT_EQ (rows ("SELECT file_count, tagged_count, status FROM filesources"), Rows { "600|600|32" });
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 600);
    EXPECT_TRUE (library->getInterruptedSources().empty());
}

TEST_F (RefreshLibraryJobTest, AReplacedFolderBecomesOneSourceWhoseFilesKeepTheirTagsAndIds)
{
    wav ("Lib/Drums/kick.wav");
    wav ("Lib/Drums/Sub/snare.wav");
    wav ("Lib/Bass/bass.wav");
    wav ("Lib/Between/Bass 2/bass 2.wav");
    wav ("Lib/top kick.wav");
    const auto drums = scan (folder / "Lib/Drums").source;
    const auto bass = scan (folder / "Lib/Bass").source;
    // The three files already in the library. Their ids must survive the replacement, since
    // favourites and tags refer to files by id.
    const auto idsBefore = rows ("SELECT id, name FROM files ORDER BY id");
    service.favourites().setFavourite (true, std::stoi (text ("SELECT id FROM files WHERE name = 'snare.wav'")));

    ReplaceLibrariesJob job (services, nullptr);
    job.newRoot = folder / "Lib";
    job.runThread();

    const auto& result = job.getResult();
    EXPECT_TRUE (result.replaced);
    // Only files taken over from the old sources count here. The two found new under Lib, bass 2
    // and top kick, bring the source to 5.
    EXPECT_EQ (result.replacedFileCount, 3);
    EXPECT_EQ (result.replacedTaggedCount, 3);
    ASSERT_EQ (job.replacedSources.size(), 2u);

    EXPECT_EQ (rows ("SELECT name, file_count, tagged_count FROM filesources"), Rows { "Lib|5|5" });
    EXPECT_EQ (rows ("SELECT id, name FROM files WHERE name NOT IN ('bass 2.wav', 'top kick.wav') ORDER BY id"), idsBefore);
    EXPECT_EQ (rows ("SELECT path, name FROM files ORDER BY path, name"),
               (Rows { ".|top kick.wav", "Bass|bass.wav", "Between/Bass 2|bass 2.wav", "Drums|kick.wav", "Drums/Sub|snare.wav" }));
    // The joined list of distinct ids equals the single source's id only if each row points to it;
    // one row left behind would add a second id.
    EXPECT_EQ (text ("SELECT group_concat(DISTINCT source_id) FROM files"), text ("SELECT id FROM filesources"));
    EXPECT_EQ (text ("SELECT group_concat(DISTINCT source_id) FROM file_tags"), text ("SELECT id FROM filesources"));
    EXPECT_EQ (text ("SELECT count(*) FROM favourites"), "1");
    // kick.wav keeps its tag and top kick.wav gains one.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 2);

    // The launcher's part: the replaced sources leave memory.
    for (auto& replaced : job.replacedSources)
        library->removeSource (replaced->getId());

    ASSERT_EQ (library->getSources().size(), 1u);
    EXPECT_EQ (library->getSources().front()->getRoot(), folder / "Lib");
    EXPECT_EQ (library->getPathRelation (folder / "Lib/Drums"), LibraryState::PathInsideSource);
    (void) drums;
    (void) bass;
}

// Every old root hangs under its parent in the new tree, the folders between
// found by the refresh included, and the counts take in every file moved or found.
TEST_F (RefreshLibraryJobTest, AReplacedRootHangsUnderItsParentAndTheCountsTakeInEveryFile)
{
    for (int i = 1; i <= 6; ++i)
        wav ("Samples/Kit/kick " + juce::String (i) + ".wav");

    wav ("Samples/a/b/Deep/hat.wav");
    scan (folder / "Samples/Kit");
    scan (folder / "Samples/a/b/Deep");
    (folder / "Samples/Kit/kick 5.wav").deleteFile();
    (folder / "Samples/Kit/kick 6.wav").deleteFile();
    // Brings Kit down from six files to four before the replacement, so the job has to carry over
    // current counts and not those of the first scan.
    refresh();
    EXPECT_EQ (countRows(), (Rows { "4|4", "1|1" }));
    wav ("Samples/Loops/loop 1.wav");
    wav ("Samples/Loops/loop 2.wav");

    ReplaceLibrariesJob job (services, nullptr);
    job.newRoot = folder / "Samples";
    job.runThread();

    for (auto& replaced : job.replacedSources)
        library->removeSource (replaced->getId());

    // Four from Kit, one from Deep and the two loops that no source had yet.
    EXPECT_EQ (rows ("SELECT name, file_count, tagged_count FROM filesources"), Rows { "Samples|7|7" });
    ASSERT_EQ (library->getSources().size(), 1u);
    EXPECT_EQ (library->getSources().front()->getFileCount(), 7);
    EXPECT_EQ (library->getSources().front()->getTaggedCount(), 7);

    // Only the new root has no parent; each folder's parent is the folder above it.
    const auto root = (folder / "Samples").getFullPathName().toStdString();

    // The left join keeps the folder without a parent, whose second column then reads as empty
    // text.
    for (const auto& row : rows ("SELECT f.path, ifnull (p.path, '') FROM folders f LEFT JOIN folders p ON p.id = f.parent_id"))
    {
        const auto path = row.substr (0, row.find ('|'));
        const auto parent = row.substr (row.find ('|') + 1);
        EXPECT_EQ (parent, path == root ? "" : juce::File (path).getParentDirectory().getFullPathName().toStdString()) << path;
    }

    // Samples, Kit, Loops, a, a/b and a/b/Deep. The folders a and a/b hold no audio themselves but
    // are needed to link Deep to the root.
    EXPECT_EQ (text ("SELECT count(*) FROM folders"), "6");

    // The chain starts at the top, with the new root as its first entry.
    const auto kit = service.folders().getFolderParents (folder / "Samples/Kit");
    ASSERT_EQ (kit.size(), 2u);
    EXPECT_EQ (kit.front().id, library->getSources().front()->getRootFolderId());

    // A second refresh finds the tree whole and changes nothing.
    const auto before = rows ("SELECT id, path, parent_id FROM folders ORDER BY id");
    EXPECT_FALSE (refresh());
    EXPECT_EQ (rows ("SELECT id, path, parent_id FROM folders ORDER BY id"), before);
}

TEST_F (RefreshLibraryJobTest, AFailedReplaceLeavesMemoryAsTheDatabase)
{
    wav ("Lib/Drums/kick.wav");
    wav ("Lib/Bass/bass.wav");
    scan (folder / "Lib/Drums");
    scan (folder / "Lib/Bass");
    const auto before = rows ("SELECT id, name, path FROM filesources ORDER BY id");

    // Another program holds the database's write lock for longer than the writer waits.
    auto other = test::openDirectly (databaseFile);
    // IMMEDIATE takes SQLite's write lock at once. A plain BEGIN would wait for the first write
    // and leave the job free to store its changes.
    other.exec ("BEGIN IMMEDIATE");

    test::LogCapture watcher;
    ReplaceLibrariesJob job (services, nullptr);
    job.newRoot = folder / "Lib";
    job.runThread();
    other.exec ("ROLLBACK");

    // The caller removes from memory whatever this list holds, so after a failure it must be
    // empty, or the two old sources would vanish while their rows remain.
    EXPECT_TRUE (job.replacedSources.empty());
    EXPECT_EQ (rows ("SELECT id, name, path FROM filesources ORDER BY id"), before);
    EXPECT_EQ (library->getSources().size(), 2u);
    EXPECT_FALSE (library->hasSourceWithRoot (folder / "Lib"));
    EXPECT_TRUE (watcher.contains ("ReplaceLibrariesJob::"));
}

TEST_F (RefreshLibraryJobTest, RemovingASourceDeletesItsRowsAndFavouritesAndLowersTagUse)
{
    wav ("Keep/kick keep.wav");
    wav ("Gone/kick gone.wav");
    wav ("Gone/snare gone.wav");
    scan (folder / "Keep");
    const auto gone = scan (folder / "Gone").source;
    // The favourite belongs to a file that is about to go, so its row has to go with it.
    service.favourites().setFavourite (true, std::stoi (text ("SELECT id FROM files WHERE name = 'kick gone.wav'")));

    RemoveLibraryTask task (services, gone->getId(), nullptr);
    task.runThread();

    EXPECT_EQ (rows ("SELECT name FROM files"), Rows { "kick keep.wav" });
    EXPECT_EQ (rows ("SELECT name FROM filesources"), Rows { "Keep" });
    EXPECT_EQ (text ("SELECT count(*) FROM favourites"), "0");
    // Only the use by the removed source is taken off: kick keep.wav still has the tag.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 1);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 0);
    // Removing a source concerns the database alone; the samples stay on disk.
    EXPECT_TRUE ((folder / "Gone/kick gone.wav").existsAsFile());
}

TEST_F (RefreshLibraryJobTest, RetaggingAllMatchesEveryFileAgainAndHoldsTheFlag)
{
    wav ("Lib/zzq one.wav");
    wav ("Lib/Zzq/zq.wav");   // a two-character name keeps its tags
    const auto source = scan (folder / "Lib").source;
    // No tag matches zzq yet, so both files carry tag 0, which the query at the end shows under
    // the name Untagged.
    EXPECT_EQ (number ("SELECT count(*) FROM file_tags WHERE tag_id = 0"), 2);

    ASSERT_NE (service.tags().createUserTag ("Zzq", TagNode::standardTag, false, nullptr), nullptr);
    ASSERT_TRUE (library->tryAcquireLibraryOperation());   // another job first

    test::FakeOverlay overlay;
    test::CallbackTimer releaser;
    bool released = false;
    releaser.onTick = [&]
    {
        // Released once only. After that the retag job itself holds the flag, and a second release
        // would take it away in the middle of its run.
        if (! released && overlay.getTitle() == LibraryOperationHold::waitingTitle)
        {
            released = true;
            library->releaseLibraryOperation();
        }
    };
    releaser.startTimer (5);

    RetagAllJob job (services, &overlay);
    job.runThread();
    releaser.stopTimer();

    // zq.wav lies in a folder named Zzq and still stays Untagged, while zzq one.wav swaps Untagged
    // for the new tag.
    EXPECT_EQ (rows ("SELECT f.name, t.name FROM file_tags ft JOIN files f ON f.id = ft.file_id JOIN tags t ON t.id = ft.tag_id ORDER BY f.name"),
               (Rows { "zq.wav|Untagged", "zzq one.wav|Zzq" }));
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Zzq'"), 1);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Untagged'"), 1);
    (void) source;
}

TEST_F (RefreshLibraryJobTest, RetaggingWithoutSourcesStillRecountsTagUse)
{
    auto db = test::openDirectly (databaseFile);
    // A wrong count is planted directly. There are no files, so only a full recount brings it to
    // 0.
    db.exec ("UPDATE tags SET use_count = 7 WHERE name = 'Kick'");

    RetagAllJob job (services, nullptr);
    job.runThread();

    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 0);
}

} // namespace vexa
