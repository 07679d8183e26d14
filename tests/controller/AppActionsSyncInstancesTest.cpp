/*
 * Checks how running instances work with the sync service they share: it looks for libraries that
 * changed on disk, asks in the open editor, and follows renames while a window is open. The
 * simpler tests replace the change search or add a library directly; the others run whole sessions
 * over real folders and the real database file. Sessions follow one another in nested blocks,
 * because the shared services end with the last instance and the next start-up then has to read
 * from disk. Results from other threads are awaited in the message loop.
 */
#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "controller/SharedServices.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

#include "support/DatabaseTestHelpers.h"
#include "support/FixtureSource.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (AppActionsSyncInstances, AStartUpRefreshThatFindsChangesAsksInTheOpenEditor)
{
    auto processor = test::makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* fake = test::RecordingEditor::of (*processor);
    ASSERT_NE (fake, nullptr);

    juce::SharedResourcePointer<SharedServices> services;
    // Stands in for the comparison with the disk and reports a change at once, so only the path
    // from the finding to the question is tested. It has to be set before auto sync starts the
    // search.
    services->syncContents.setStartupChangeSearch ([] (StartupRefreshThread&) { return true; });
    services->syncContents.startAutoSync();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! fake->services.toasts.empty(); }));
    EXPECT_EQ (fake->services.toasts.front().text, "The contents of one or more libraries has changed, would you like to refresh?");
    EXPECT_EQ (fake->services.toasts.front().firstButtonText, "Yes");

    // JUCE needs an editor to be deleted before its processor.
    editor.reset();
}

// The instance's library actions reach the process's own sync service: its
// watcher takes the library roots when auto sync starts through them.
TEST (AppActionsSyncInstances, AutoSyncStartedByTheLibraryActionsWatchesTheLibraryRoots)
{
    test::TempFolder root;
    juce::SharedResourcePointer<SharedServices> services;
    // The library is put straight into the shared state, before a controller exists, so its root
    // is already known when auto sync starts.
    services->library->addSource (1, root.get(), 1, "Drums", {}, false);

    {
        AppActions actions (nullptr);
        actions.getLibraryActions().startAutoSync();

        EXPECT_TRUE (services->syncContents.hasStarted());
        const auto watched = services->folderWatcher.getWatchedFolders();
        // The watcher is reached through the test's own pointer to the shared services, so finding
        // the root here proves that the controller used the same sync service and not one of its
        // own.
        EXPECT_NE (std::find (watched.begin(), watched.end(), root.get()), watched.end());
    }

    // Ends the start-up search before the services and the temporary folder go out of scope.
    services->syncContents.stopStartupRefresh();
}

namespace
{
    // One plug-in instance in a host, its window open, started and loaded as
    // a host would have it; the process's services go with the last one.
    struct RunningInstance
    {
        // The members are initialised before this body runs, so processor and editor exist here.
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow; the data is loaded only if start-up has finished.
        RunningInstance()
        {
            const bool started = test::runMessageLoopUntil ([this] { return ! actions().isStartingUp(); });
            EXPECT_TRUE (started);

            if (started)
                actions().loadData();
        }

        ~RunningInstance()
        {
            // The editor goes before its processor, and the flush handles what their destruction
            // has posted, so the next session starts with an empty queue.
            editor.reset();
            processor.reset();
            test::flushMessages();
        }

        AppActions& actions() { return test::controllerOf (*processor); }
        test::RecordingEditor& window() { return *test::RecordingEditor::of (*processor); }

        // Has to stay above the editor, whose initialiser calls into the processor.
        std::unique_ptr<TonalithPluginProcessor> processor = test::makeProcessor();
        std::unique_ptr<juce::AudioProcessorEditor> editor { processor->createEditorIfNeeded() };
    };

    // In write-ahead mode SQLite keeps recent changes in the -wal file and its index in -shm. They
    // are deleted along with the database so that nothing of an old one is left beside a new one.
    // A missing file is no error.
    void deleteDatabaseFiles()
    {
        for (const auto* suffix : { "", "-wal", "-shm" })
            juce::File (getDatabaseFile().getFullPathName() + suffix).deleteFile();
    }
}

// A library scanned in one session and changed on disk while no instance ran:
// the next start-up finds the change on its own and asks in the open window.
TEST (AppActionsSyncInstances, ALibraryChangedWhileNoInstanceRanIsFoundAtTheNextStartUp)
{
    deleteDatabaseFiles();
    test::TempFolder folder;
    const auto root = folder.get().getChildFile ("Drums");

    for (const auto* name : { "Kicks/kick 1.wav", "Kicks/kick 2.wav", "Snares/snare 1.wav" })
        ASSERT_TRUE (test::writeWav (root.getChildFile (name), 64));

    {
        RunningInstance first;
        // The files are counted right afterwards without running the message loop, so the call
        // must have stored them by the time it returns.
        first.actions().getLibraryActions().addDroppedFolders ({ root.getFullPathName() });
        ASSERT_EQ (test::queryText (getDatabaseFile(), "SELECT count(*) FROM files"), "3");
        EXPECT_TRUE (first.window().services.toasts.empty());
    }

    // Nothing changed: a new start-up asks nothing.
    {
        // Starts capturing before the instance exists, so the search thread's closing line can't
        // be missed.
        test::LogCapture capture;
        RunningInstance unchanged;
        // An empty list of toasts proves nothing while the search is still running. The test
        // therefore waits for the thread's last line and then flushes, so that a question posted
        // at the very end would show.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return capture.contains ("SyncContentService::StartupRefreshThread:: exiting thread, finished."); }, 20000));
        ASSERT_TRUE (test::flushMessages());
        EXPECT_TRUE (unchanged.window().services.toasts.empty());
    }

    // One file goes and another comes, so the library still holds three files; comparing the
    // number of files alone would not find this change.
    ASSERT_TRUE (root.getChildFile ("Kicks/kick 2.wav").deleteFile());
    ASSERT_TRUE (test::writeWav (root.getChildFile ("Snares/snare 2.wav"), 64));

    {
        RunningInstance next;
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! next.window().services.toasts.empty(); }, 20000));
        EXPECT_EQ (next.window().services.toasts.front().text, "The contents of one or more libraries has changed, would you like to refresh?");
        // It only asks: the library is as it was scanned until the user answers.
        EXPECT_EQ (test::queryRows (getDatabaseFile(), "SELECT name FROM files ORDER BY name"),
                   (std::vector<std::string> { "kick 1.wav", "kick 2.wav", "snare 1.wav" }));

        // Yes: the libraries are refreshed.
        next.window().services.toasts.front().onAnswer ("Yes");
        // The refresh is complete when the answer's callback returns: kick 2 is gone and snare 2
        // is in without another turn of the message loop.
        EXPECT_EQ (test::queryRows (getDatabaseFile(), "SELECT name FROM files ORDER BY name"),
                   (std::vector<std::string> { "kick 1.wav", "snare 1.wav", "snare 2.wav" }));
        // The stored counts have to follow the refresh too: three files, with the tagged count
        // also at three.
        EXPECT_EQ (test::queryText (getDatabaseFile(), "SELECT file_count || '/' || tagged_count FROM filesources"), "3/3");
        EXPECT_FALSE (juce::SharedResourcePointer<LibraryState>()->isRefreshInProgress());
    }

    deleteDatabaseFiles();
}

// The selected sample follows its file when the file, or a folder above it, is
// renamed or moved on disk while the window is open: its item and the pane's
// path take the new one, as the list's row does, and so they do when the new
// name takes the file out of the result.
TEST (AppActionsSyncInstances, TheSelectedSampleFollowsItsFileRenamedOrMovedOnDisk)
{
    deleteDatabaseFiles();
    test::TempFolder folder;
    const auto root = folder.get().getChildFile ("Drums");

    for (const auto* name : { "Kicks/kick 1.wav", "Kicks/kick 2.wav", "Snares/snare 1.wav" })
        ASSERT_TRUE (test::writeWav (root.getChildFile (name), 64));

    RunningInstance instance;
    auto& actions = instance.actions();
    actions.getLibraryActions().addDroppedFolders ({ root.getFullPathName() });
    ASSERT_EQ (test::queryText (getDatabaseFile(), "SELECT count(*) FROM files"), "3");
    // The folder watcher reports the renames below, so auto sync is started once the library is
    // there and before the first step.
    actions.getLibraryActions().startAutoSync();
    ASSERT_TRUE (test::flushMessages());

    // One change on disk. The first pair of paths is the selected file before and after, the
    // second pair is what gets moved. They differ only where the folder is renamed: there Kicks
    // moves, and the selected file's path changes with it. The text is the search in force during
    // the step; an empty one leaves the list unfiltered.
    struct Step
    {
        const char* what;
        juce::File from, to;   // the selected file's path before and after
        juce::File moved, movedTo;
        const char* text = "";
    };

    const auto kick = root.getChildFile ("Kicks/kick 1.wav");
    // The steps build on each other: each starts from the path where the one before it left the
    // file, so they can't be reordered or dropped singly.
    const std::vector<Step> steps {
        { "file renamed", kick, root.getChildFile ("Kicks/kick one.wav"), kick, root.getChildFile ("Kicks/kick one.wav") },
        { "its folder renamed", root.getChildFile ("Kicks/kick one.wav"), root.getChildFile ("Bass Drums/kick one.wav"),
          root.getChildFile ("Kicks"), root.getChildFile ("Bass Drums") },
        { "file moved", root.getChildFile ("Bass Drums/kick one.wav"), root.getChildFile ("Snares/kick one.wav"),
          root.getChildFile ("Bass Drums/kick one.wav"), root.getChildFile ("Snares/kick one.wav") },
        { "renamed out of the result", root.getChildFile ("Snares/kick one.wav"), root.getChildFile ("Snares/bd one.wav"),
          root.getChildFile ("Snares/kick one.wav"), root.getChildFile ("Snares/bd one.wav"), "kick" },
    };

    auto& list = actions.getSampleList();
    // Looks the row up afresh on each call, because the rows may change between two turns of the
    // message loop. Returns -1 for a file that is not in the result.
    const auto rowOf = [&] (const juce::File& file)
    {
        for (int row = 0; row < list.getTotalSize(); ++row)
            if (const auto item = list.getItem (row); item != nullptr && item->getFile() == file)
                return row;
        return -1;
    };

    for (const auto& step : steps)
    {
        actions.getSearchActions().setSearchText (step.text);
        ASSERT_TRUE (test::flushMessages());
        const auto row = rowOf (step.from);
        ASSERT_GE (row, 0) << step.what;
        actions.getSampleSelection().selectItemAtRow (row);
        ASSERT_TRUE (test::flushMessages());
        auto& model = actions.getModel();
        // Makes sure the pane shows the old path first, so that the new path at the end must come
        // from the move.
        ASSERT_EQ (model.getSelectedSampleState()->samplePath.get(), step.from.getFullPathName()) << step.what;

        ASSERT_TRUE (step.moved.moveFileTo (step.movedTo)) << step.what;
        const bool staysShown = *step.text == 0;
        // Waits until the old path has left the list and the new one is there, or not there in the
        // last step: "bd one.wav" doesn't match "kick", so neither path has a row.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return rowOf (step.from) < 0 && (rowOf (step.to) >= 0) == staysShown; }, 20000))
            << step.what;
        // The list may be up to date before the selection is, so the remaining messages are
        // delivered before the selected item is read.
        ASSERT_TRUE (test::flushMessages());

        const auto selected = model.getSelectedItem();
        ASSERT_NE (selected, nullptr) << step.what;
        EXPECT_EQ (selected->getFile(), step.to) << step.what << ": the selected item";
        EXPECT_EQ (selected->getName(), step.to.getFileName()) << step.what << ": the selected item's name";
        EXPECT_EQ (model.getSelectedSampleState()->samplePath.get(), step.to.getFullPathName()) << step.what << ": the pane";
        if (staysShown)
        {
            // Compares the item pointers and not the paths, so a second item made for the same
            // file would fail.
            EXPECT_EQ (list.getItem (rowOf (step.to)), selected) << step.what << ": the row and the selection are one item";
        }
    }

    // The start-up search is stopped while the instance is still alive and the temporary folder
    // still exists.
    juce::SharedResourcePointer<SharedServices>()->syncContents.stopStartupRefresh();
    deleteDatabaseFiles();
}

} // namespace vexa
