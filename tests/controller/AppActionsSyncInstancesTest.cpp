#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SharedServices.h"

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (AppActionsSyncInstances, AStartUpRefreshThatFindsChangesAsksInTheOpenEditor)
{
    auto processor = test::makeProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* fake = dynamic_cast<test::FakeEditor*> (editor.get());
    ASSERT_NE (fake, nullptr);

    juce::SharedResourcePointer<SharedServices> services;
    services->syncContents.setStartupChangeSearch ([] (StartupRefreshThread&) { return true; });
    services->syncContents.startAutoSync();

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! fake->toasts.empty(); }));
    EXPECT_EQ (fake->toasts.front().text, "The contents of one or more libraries has changed, would you like to refresh?");
    EXPECT_EQ (fake->toasts.front().firstButtonText, "Yes");

    editor.reset();
}

// The instance's library actions reach the process's own sync service: its
// watcher takes the library roots when auto sync starts through them.
TEST (AppActionsSyncInstances, AutoSyncStartedByTheLibraryActionsWatchesTheLibraryRoots)
{
    test::TempFolder root;
    juce::SharedResourcePointer<SharedServices> services;
    services->library->addSource (1, root.get(), 1, "Drums", {}, false);

    {
        AppActions actions (nullptr);
        actions.getLibraryActions().startAutoSync();

        EXPECT_TRUE (services->syncContents.hasStarted());
        const auto watched = services->folderWatcher.getWatchedFolders();
        EXPECT_NE (std::find (watched.begin(), watched.end(), root.get()), watched.end());
    }

    services->syncContents.stopStartupRefresh();
}

} // namespace vexa
