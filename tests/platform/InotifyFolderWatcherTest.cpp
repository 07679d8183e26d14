/*
 * Drives a folder watcher against real folders on disk and checks the changes it reports. Each
 * test makes a change under the root, then runs the message loop until the recorder holds the
 * expected report or the watch count reaches a number; that wait keeps one step's events apart
 * from the next. The watch count is one per folder, the root included, so it also tells when a new
 * folder is covered. The reports collect in one recorder for the whole test, so a repeated change
 * has to be told by its count.
 */
#include "platform/InotifyFolderWatcher.h"

#include "support/FolderChangeRecorder.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vexa
{

namespace
{
    using Recorder = test::FolderChangeRecorder;

    // The root lies one level below the temporary folder, so a test can rename it or move files
    // out of it and still stay inside what is cleaned up. Member order matters: root is built from
    // folder, and the watcher from the log.
    struct InotifyFolderWatcherTest : ::testing::Test
    {
        // The root has to exist before it is added, and the listener is set first so that no
        // report can come before there is someone to take it.
        void SetUp() override
        {
            root.createDirectory();
            watcher.setListener (&recorder);
            watcher.addFolder (root);
        }

        // The recorder is declared after the watcher and so is destroyed before it; without this
        // the watcher would still point at it.
        void TearDown() override { watcher.setListener (nullptr); }

        static void touch (const juce::File& file) { ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.appendText ("x")); }

        test::TempFolder folder;
        juce::File root = folder / "Library";
        juce::SharedResourcePointer<MainLog> log;
        InotifyFolderWatcher watcher { *log };
        Recorder recorder;
    };
}

TEST_F (InotifyFolderWatcherTest, ReportsFilesMadeChangedAndDeletedInFoldersMadeAfterTheWatchStarted)
{
    const auto deep = root.getChildFile ("Drums/Kicks/Hard");
    ASSERT_TRUE (deep.createDirectory());
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, root.getChildFile ("Drums")));

    // The new folders are watched as they appear, however fast they are made.
    const auto file = deep.getChildFile ("kick.wav");
    // The watch count is not used here, so the file may be made before its folder has a watch.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] {
        // The first pass makes the file and later ones only poll: a creation that was missed is
        // not covered up by a second one.
        if (! file.exists())
            file.appendText ("x");
        return recorder.has (FolderChange::created, file);
    }));

    EXPECT_TRUE (recorder.waitFor (FolderChange::changed, file));

    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (recorder.waitFor (FolderChange::deleted, file));
}

TEST_F (InotifyFolderWatcherTest, MovesAreTheKernelsPairsAndMovesAcrossTheTreesEdgeAreCreationsOrDeletions)
{
    const auto a = root.getChildFile ("A/a.wav");
    const auto outside = folder / "Outside";
    touch (a);
    ASSERT_TRUE (outside.createDirectory());
    touch (outside.getChildFile ("in.wav"));
    // Two watches are the root and A; Outside is a sibling of the root and adds none. Moving
    // earlier could take a.wav out of a folder not yet watched.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return watcher.getWatchCount() == 2; }));

    // In expected, the new path comes first and the old one second, the reverse of from and to.
    struct Case { juce::File from, to; FolderChange expected; };
    const auto b = root.getChildFile ("A/b.wav");
    const auto c = root.getChildFile ("B/b.wav");
    // The first three steps are a chain on one file, a to b to c to Outside, so each needs the one
    // before it to have worked.
    const Case cases[] {
        { a, b, { FolderChange::moved, b, a } },                                               // rename
        { b, c, { FolderChange::moved, c, b } },                                               // to another folder
        { c, outside.getChildFile ("c.wav"), { FolderChange::deleted, c, {} } },               // out of the tree
        { outside.getChildFile ("in.wav"), root.getChildFile ("in.wav"), { FolderChange::created, root.getChildFile ("in.wav"), {} } },
    };

    // The second step moves into B, so it has to be there before the loop starts.
    ASSERT_TRUE (root.getChildFile ("B").createDirectory());

    for (const auto& step : cases)
    {
        ASSERT_TRUE (step.from.moveFileTo (step.to)) << step.to.getFullPathName();
        EXPECT_TRUE (recorder.waitFor (step.expected.kind, step.expected.file, step.expected.previousFile)) << step.to.getFullPathName();
    }

    // A move is never also reported as a deletion and a creation.
    EXPECT_FALSE (recorder.has (FolderChange::deleted, a));
    // b came to be only by the rename, so a creation of it would be half of a move reported by
    // itself.
    EXPECT_FALSE (recorder.has (FolderChange::created, b));
}

TEST_F (InotifyFolderWatcherTest, AMovedFolderKeepsItsWatchesUnderItsNewName)
{
    const auto old = root.getChildFile ("Old/Inner");
    ASSERT_TRUE (old.createDirectory());
    // The root, Old and Inner make three.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return watcher.getWatchCount() == 3; }));

    const auto renamed = root.getChildFile ("New");
    ASSERT_TRUE (root.getChildFile ("Old").moveFileTo (renamed));
    ASSERT_TRUE (recorder.waitFor (FolderChange::moved, renamed, root.getChildFile ("Old")));

    // An inotify watch stays with the folder itself, not its path. The event from Inner therefore
    // has to be reported under New/Inner, and a count still at 3 shows that no watch was lost or
    // doubled.
    const auto file = renamed.getChildFile ("Inner/x.wav");
    touch (file);
    EXPECT_TRUE (recorder.waitFor (FolderChange::created, file));
    EXPECT_EQ (watcher.getWatchCount(), 3);
}

TEST_F (InotifyFolderWatcherTest, AVanishedRootIsReportedAndWatchedAgainWhenItReturns)
{
    ASSERT_TRUE (root.deleteRecursively());
    ASSERT_TRUE (recorder.waitFor (FolderChange::deleted, root));

    // The kernel dropped the root's own watch with the folder, so its return cannot be learnt from
    // that watch.
    ASSERT_TRUE (root.createDirectory());
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, root));

    // A report from inside shows that the new root is watched, not just noticed.
    const auto file = root.getChildFile ("back.wav");
    touch (file);
    EXPECT_TRUE (recorder.waitFor (FolderChange::created, file));

    // Renamed away: gone as well.
    ASSERT_TRUE (root.moveFileTo (folder / "Elsewhere"));
    // One deletion is recorded already, so the second is told by the count.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.count (FolderChange::deleted) == 2; }));
}

TEST_F (InotifyFolderWatcherTest, RemovingTheRootReleasesItsWatchesAndEndsItsReports)
{
    root.getChildFile ("A/B").createDirectory();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return watcher.getWatchCount() == 3; }));

    // Added twice, removed twice.
    watcher.addFolder (root);
    // SetUp added the root once and the line above a second time; one removal leaves one, and all
    // three watches with it.
    watcher.removeFolder (root);
    EXPECT_EQ (watcher.getWatchedFolders().size(), 1u);
    EXPECT_EQ (watcher.getWatchCount(), 3);

    watcher.removeFolder (root);
    EXPECT_TRUE (watcher.getWatchedFolders().empty());
    EXPECT_EQ (watcher.getWatchCount(), 0);

    touch (root.getChildFile ("late.wav"));
    // An absent report cannot be waited for, so the loop is flushed to give one the chance to
    // arrive.
    ASSERT_TRUE (test::flushMessages());
    ASSERT_TRUE (test::flushMessages());
    EXPECT_FALSE (recorder.has (FolderChange::created, root.getChildFile ("late.wav")));
}

TEST_F (InotifyFolderWatcherTest, AwkwardNamesNeitherCrashNorReachTheReportsWrongly)
{
    test::LogCapture capture;

    // Not valid UTF-8: no framework path can name it.
    const auto rawPath = root.getFullPathName().toStdString() + "/bad\xff\xfe.wav";
    const auto handle = ::open (rawPath.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE (handle, 0);
    ::close (handle);

    // Made after the bad name, so once this one is reported the watcher has gone past the other
    // and its log line can be checked.
    const auto newline = root.getChildFile ("two\nlines.wav");
    touch (newline);
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, newline));
    EXPECT_TRUE (capture.contains ("FolderWatcher:: skipped a name that is not valid UTF-8"));

    // A watched folder replaced by a file.
    const auto sub = root.getChildFile ("Sub");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, sub));
    ASSERT_TRUE (sub.deleteRecursively());
    touch (sub);
    // The three creations are the name with the line end, Sub as a folder and Sub as a file. One
    // watch left is the root's: the one on the old Sub is gone and the file got none.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return recorder.count (FolderChange::created) >= 3 && watcher.getWatchCount() == 1; }));
}

} // namespace vexa
