/*
 * Runs the real watcher on a folder inside a temporary one and compares what reaches the recorder
 * with changes made on disk. The tests change a file or folder, then wait for the matching report
 * before the next step that depends on it. Where a report must be absent, a later change is
 * awaited first, so that the missing one has had its chance to arrive. The last test moves the
 * root itself away and back.
 */
#include "platform/SystemFolderWatcher.h"

#include "support/FolderChangeRecorder.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vexa
{

namespace
{
    using Recorder = test::FolderChangeRecorder;

    // The watcher each platform builds with, held to the one contract.
    struct SystemFolderWatcherTest : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (root.createDirectory());
            watcher.setListener (&recorder);
            watcher.addFolder (root);
        }

        // The recorder is declared after the watcher and so is destroyed first; detaching it here
        // keeps the watcher from holding a listener that is gone.
        void TearDown() override { watcher.setListener (nullptr); }

        // The order of these members counts: root is built from folder, and the watcher from log.
        test::TempFolder folder;
        juce::File root = folder / "Library";
        juce::SharedResourcePointer<MainLog> log;
        SystemFolderWatcher watcher { *log };
        Recorder recorder;
    };
} // namespace

TEST_F (SystemFolderWatcherTest, ReportsFilesMadeChangedAndDeletedBelowTheRoot)
{
    const auto sub = root.getChildFile ("Kicks");
    ASSERT_TRUE (sub.createDirectory());
    // Once the folder has been reported, the file written next has to come in as a change of its
    // own, not as part of what a new folder holds.
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, sub));

    // Written in place: a replacement would arrive as a move from a temporary file.
    const auto file = sub.getChildFile (juce::CharPointer_UTF8 ("Kick \xc3\x9c\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0.wav"));
    ASSERT_TRUE (file.appendText ("one"));
    EXPECT_TRUE (recorder.waitFor (FolderChange::created, file));

    ASSERT_TRUE (file.appendText ("two"));
    EXPECT_TRUE (recorder.waitFor (FolderChange::changed, file));

    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (recorder.waitFor (FolderChange::deleted, file));
}

TEST_F (SystemFolderWatcherTest, ARenameInsideTheRootIsOneMove)
{
    const auto before = root.getChildFile ("a.wav");
    const auto after = root.getChildFile ("b.wav");
    ASSERT_TRUE (before.appendText ("x"));
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, before));

    ASSERT_TRUE (before.moveFileTo (after));
    // The new path comes first and the old one last, as in FolderChange's file and previousFile.
    EXPECT_TRUE (recorder.waitFor (FolderChange::moved, after, before));
}

TEST_F (SystemFolderWatcherTest, AFolderMovedInIsReportedWithWhatItHolds)
{
    const auto outside = folder / "Elsewhere";
    ASSERT_TRUE (outside.getChildFile ("Inner").createDirectory());
    ASSERT_TRUE (outside.getChildFile ("Inner/snare.wav").appendText ("x"));

    const auto moved = root.getChildFile ("Elsewhere");
    ASSERT_TRUE (outside.moveFileTo (moved));

    // The file was written before the move and is not touched inside the root, so its report has
    // to follow from the folder's arrival.
    EXPECT_TRUE (recorder.waitFor (FolderChange::created, moved));
    EXPECT_TRUE (recorder.waitFor (FolderChange::created, moved.getChildFile ("Inner/snare.wav")));
}

TEST_F (SystemFolderWatcherTest, RemovingTheRootEndsItsReports)
{
    watcher.removeFolder (root);
    EXPECT_TRUE (watcher.getWatchedFolders().empty());

    ASSERT_TRUE (root.getChildFile ("late.wav").appendText ("x"));
    const auto other = folder / "Other";
    ASSERT_TRUE (other.createDirectory());
    watcher.addFolder (other);
    ASSERT_TRUE (other.getChildFile ("seen.wav").appendText ("x"));

    // Reports arrive in order: once the later root's file is in, the
    // removed root's would have been too.
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, other.getChildFile ("seen.wav")));
    EXPECT_FALSE (recorder.has (FolderChange::created, root.getChildFile ("late.wav")));
}

TEST_F (SystemFolderWatcherTest, FilesMovedAcrossTheTreesEdgeAreCreationsOrDeletions)
{
    const auto outside = folder / "Outside";
    ASSERT_TRUE (outside.getChildFile ("in.wav").create());
    const auto leaving = root.getChildFile ("out.wav");
    ASSERT_TRUE (leaving.appendText ("x"));
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, leaving));

    struct Case { juce::File from, to; FolderChange expected; };
    // With only one end of the move inside the tree, previousFile stays empty. out.wav leaves and
    // is a deletion at its old path; in.wav enters and is a creation at its new one.
    const Case cases[] {
        { leaving, outside.getChildFile ("out.wav"), { FolderChange::deleted, leaving, {} } },
        { outside.getChildFile ("in.wav"), root.getChildFile ("in.wav"), { FolderChange::created, root.getChildFile ("in.wav"), {} } },
    };

    for (const auto& step : cases)
    {
        ASSERT_TRUE (step.from.moveFileTo (step.to)) << step.to.getFullPathName();
        EXPECT_TRUE (recorder.waitFor (step.expected.kind, step.expected.file, step.expected.previousFile)) << step.to.getFullPathName();
    }
}

// Renamed, not deleted: under wine a deleted folder stays until its last
// handle closes, so only the move away shows there.
TEST_F (SystemFolderWatcherTest, ARootMovedAwayIsReportedAndWatchedAgainWhenItReturns)
{
    ASSERT_TRUE (root.getChildFile ("Sub/old.wav").create());
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, root.getChildFile ("Sub/old.wav")));

    const auto away = folder / "Away";
    ASSERT_TRUE (root.moveFileTo (away));
    // The departure must be reported before new.wav is made, or the watcher could still rightly
    // take the folder for its root.
    ASSERT_TRUE (recorder.waitFor (FolderChange::deleted, root));

    // The moved folder is no longer the root: nothing in it is reported.
    ASSERT_TRUE (away.getChildFile ("Sub/new.wav").create());

    ASSERT_TRUE (root.createDirectory());
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, root));
    const auto file = root.getChildFile ("back.wav");
    ASSERT_TRUE (file.appendText ("x"));
    ASSERT_TRUE (recorder.waitFor (FolderChange::created, file));
    // The path asked for is below the old root, not below Away: a watch still following the moved
    // folder would report new.wav under the name it knew. back.wav was made later and is already
    // in, so the absence means something.
    EXPECT_FALSE (recorder.has (FolderChange::created, root.getChildFile ("Sub/new.wav")));

    // And away again.
    ASSERT_TRUE (root.moveFileTo (folder / "Away again"));
    const FolderChange rootDeleted { FolderChange::deleted, root, {} };
    // The first departure is still in the list, so waiting for one such change would pass at once;
    // the second shows that the returned root was watched again.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return std::count (recorder.changes.begin(), recorder.changes.end(), rootDeleted) == 2; }));
}

} // namespace vexa
