/*
 * Exercises the controller in two ways: built alone on a null processor for its timer, auto-play
 * and marker logic, and reached through a complete processor for parameters, start-up, overlays
 * and jobs. Library and settings state come through shared pointers, so a test that holds the
 * library operation or changes a setting affects the controller too, and several tests put that
 * state back before they end. Start-up and jobs depend on the message loop: tests either pump it
 * explicitly or queue a callback that runs once a job pumps it. The job tests destroy the editor
 * or processor from such a callback and then check how the job ended.
 */
#include "controller/AppActions.h"
#include "controller/StartupReport.h"
#include "controller/RecordingFakes.h"
#include "engine/HostParameters.h"
#include "state/DataFolder.h"
#include "state/LibraryState.h"
#include "state/SettingsState.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

TEST (AppActions, TheAnalysisTimerIsArmedAgainOnlyWhileALibraryOperationRuns)
{
    AppActions actions (nullptr);
    juce::SharedResourcePointer<LibraryState> library;
    ASSERT_FALSE (actions.isTimerRunning());

    // Holding the operation here makes the analysis request find the library busy, which is the
    // condition that arms the timer.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    actions.runAnalysisIfRequired();
    EXPECT_TRUE (actions.isTimerRunning());
    EXPECT_EQ (actions.getTimerInterval(), AppActions::analysisTimerMs);

    // Still held at the tick: armed again.
    actions.timerCallback();
    EXPECT_TRUE (actions.isTimerRunning());

    // The release has to come before the tick. The callback is called directly, so the test needs
    // neither the real interval nor a message loop.
    library->releaseLibraryOperation();
    actions.timerCallback();
    EXPECT_FALSE (actions.isTimerRunning()) << "one shot once the library is free";
}

TEST (AppActions, KeepsTheLatestFadeParameterValues)
{
    auto processor = test::makeProcessor();
    auto& actions = test::controllerOf (*processor);
    auto& state = processor->getParameterState();

    state.getParameter (HostParameters::fadeIn)->setValueNotifyingHost (0.25f);
    // One value is set from the test's thread and the other from a second thread. The join
    // finishes the write before the getters run, and no messages are pumped in between, so both
    // values must arrive without the message loop.
    std::thread other ([&state] { state.getParameter (HostParameters::fadeOut)->setValueNotifyingHost (0.75f); });
    other.join();

    EXPECT_FLOAT_EQ (actions.getFadeIn(), 0.25f);
    EXPECT_FLOAT_EQ (actions.getFadeOut(), 0.75f);
}

TEST (AppActions, StartsWithItsFlagsAndStatusAndClearsThemAfterStartUp)
{
    test::RecordingOnlineServices online;
    juce::SharedResourcePointer<SettingsState> settings;
    // Set before the processor exists, yet the metering check below is still false right after
    // construction: the setting takes effect during the start-up that the message loop drives.
    settings->useRMSMetering = true;

    auto processor = test::makeProcessor (&online);
    auto& actions = test::controllerOf (*processor);
    EXPECT_TRUE (actions.isStartingUp());
    EXPECT_EQ (actions.getStartupReport().getStatus(), "Starting");
    EXPECT_FALSE (processor->isUsingRmsMetering());

    ASSERT_TRUE (test::runMessageLoopUntil ([&actions] { return ! actions.isStartingUp(); }));
    EXPECT_EQ (online.sessionsRestored, 1);
    EXPECT_TRUE (processor->isUsingRmsMetering());

    // The status is written off the message thread, and joining first means the read below cannot
    // race with it.
    std::thread startupLike ([&actions] { actions.getStartupReport().setStatus ("Checking Database"); });
    startupLike.join();
    EXPECT_EQ (actions.getStartupReport().getStatus(), "Checking Database");

    // The settings object is shared through the pointer, so the changed value is put back for
    // whoever else uses it.
    settings->useRMSMetering = false;
}

TEST (AppActions, TheFirstLoadNeverPlaysLaterOnesFollowTheSetting)
{
    juce::SharedResourcePointer<SettingsState> settings;

    // Each round needs a new controller because the first call uses up the exemption. With the
    // setting on, the three calls give false, true, true; with it off, false each time.
    for (const auto autoPlay : { true, false })
    {
        settings->autoPlay = autoPlay;
        AppActions actions (nullptr);
        EXPECT_FALSE (actions.shouldAutoPlay());
        EXPECT_EQ (actions.shouldAutoPlay(), autoPlay);
        EXPECT_EQ (actions.shouldAutoPlay(), autoPlay);
    }
}

TEST (AppActions, ReadsTheKeepPreviewingMarkerAtConstruction)
{
    const auto marker = getDataFolder().getChildFile (AppActions::keepPreviewingMarker);
    // Each check builds a temporary controller, since a marker created later is seen only by one
    // constructed after it.
    EXPECT_FALSE (AppActions (nullptr).isKeepPreviewing());

    ASSERT_TRUE (marker.create());
    EXPECT_TRUE (AppActions (nullptr).isKeepPreviewing());
    marker.deleteFile();
}

TEST (AppActions, OverlaysAndTheRefreshQuestionNeedAnOpenEditor)
{
    auto processor = test::makeProcessor();
    auto& actions = test::controllerOf (*processor);

    EXPECT_EQ (actions.getModals(), nullptr);
    EXPECT_EQ (actions.getNotifications(), nullptr);
    EXPECT_EQ (actions.getMiniConfirmation(), nullptr);
    EXPECT_EQ (actions.getFloatingWindowOverlay(), nullptr);
    EXPECT_TRUE (actions.isMenuBarEnabled());
    actions.askRefreshLibraries();   // nothing to show it in, nothing else happens

    // Declared after the processor, so the editor is also destroyed first if an assertion leaves
    // the test early.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto* fake = test::RecordingEditor::of (*processor);
    ASSERT_NE (fake, nullptr);
    EXPECT_EQ (actions.getModals(), &fake->services.overlay);
    EXPECT_NE (actions.getNotifications(), nullptr);

    actions.askRefreshLibraries();
    // A count of one also shows that the question asked before the editor opened was not kept and
    // delivered later.
    ASSERT_EQ (fake->services.toasts.size(), 1u);
    const auto& toast = fake->services.toasts.front();
    EXPECT_EQ (toast.type, ToastMessage::warning);
    EXPECT_EQ (toast.text, "The contents of one or more libraries has changed, would you like to refresh?");
    EXPECT_EQ (toast.flags, 0x4 | 0x8);
    EXPECT_EQ (toast.firstButtonText, "Yes");
    EXPECT_EQ (toast.secondButtonText, "No");

    // "No" keeps analysis going: with the library busy the timer is armed.
    juce::SharedResourcePointer<LibraryState> library;
    // The library must be busy before the answer is given, otherwise the analysis request would
    // leave no armed timer to observe.
    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    toast.onAnswer ("No");
    EXPECT_TRUE (actions.isTimerRunning());
    library->releaseLibraryOperation();
    actions.stopTimer();

    editor.reset();
    EXPECT_EQ (actions.getModals(), nullptr);
}

//==============================================================================
// Jobs pump the message loop: the editor or the whole instance may go meanwhile.
// The job's box goes with the editor, and the job with its box, as when its
// Cancel is pressed: the body is asked to stop, and what it still reports
// reaches no overlay.
TEST (AppActionsJobs, ClosingTheEditorWhileAJobRunsEndsTheJobWithItsOverlay)
{
    auto processor = test::makeProcessor();
    auto& actions = test::controllerOf (*processor);
    // A raw pointer, because the queued callback deletes the editor while the job is running.
    auto* editor = processor->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);

    std::atomic<bool> editorGone { false }, askedToStop { false };
    juce::MessageManager::callAsync ([&]
    {
        delete editor;
        editorGone = true;
    });

    const auto end = actions.runLongRunningAction ("Working", true, true, [&] (LongRunningAction& job)
    {
        // Sleeps of 1 ms, at most 20000 of them, bound the wait to roughly twenty seconds, so a
        // stop request that never comes fails the test instead of hanging it.
        for (int i = 0; i < 20000 && ! job.threadShouldExit(); ++i)
            juce::Thread::sleep (1);

        job.setProgress (0.5);   // reaches no overlay any more
        job.setStatusMessageNow ("Still working");
        askedToStop = job.threadShouldExit();
    });

    EXPECT_TRUE (editorGone);
    EXPECT_EQ (end, AppActions::JobEnd::cancelled);
    EXPECT_TRUE (askedToStop);
    EXPECT_EQ (actions.getNumRunningJobs(), 0);
    EXPECT_EQ (processor->getActiveEditor(), nullptr);
}

TEST (AppActionsJobs, RemovingThePluginWhileAJobRunsEndsTheJobBeforeTheControllerGoes)
{
    auto processor = test::makeProcessor();
    auto& actions = test::controllerOf (*processor);
    processor->createEditorIfNeeded();

    std::atomic<bool> bodyEnded { false }, controllerAliveAtEnd { false };
    // The reference to the controller dangles once the processor is gone, so the weak reference is
    // what the body and the final checks use.
    juce::WeakReference<AppActions> watch (&actions);

    juce::MessageManager::callAsync ([&]
    {
        // The host closes the window, then removes the plug-in.
        delete processor->getActiveEditor();
        // This runs inside the job call below, so that call returns after its own controller has
        // been destroyed and must report it through the result.
        processor.reset();
    });

    const auto end = actions.runLongRunningAction ("Working", false, true, [&] (LongRunningAction& job)
    {
        while (! job.threadShouldExit())
            juce::Thread::sleep (5);

        // Sampled before the body returns: null here would mean the controller had been destroyed
        // without waiting for the body.
        controllerAliveAtEnd = watch.get() != nullptr;
        bodyEnded = true;
    });

    EXPECT_EQ (end, AppActions::JobEnd::controllerGone);
    EXPECT_EQ (processor, nullptr);
    EXPECT_TRUE (bodyEnded);
    EXPECT_TRUE (controllerAliveAtEnd) << "the body ended while the controller still stood";
    EXPECT_EQ (watch.get(), nullptr);
}

TEST (AppActionsJobs, RemovingThePluginRightAfterItWasCreatedIsSafe)
{
    // Round 0 destroys the processor with no messages handled since its creation; rounds 1 and 2
    // flush first, so the start-up has had a chance to begin.
    for (int i = 0; i < 3; ++i)
    {
        auto processor = test::makeProcessor();
        if (i > 0)
            test::flushMessages();   // the start-up may not have begun, or may be running
        processor.reset();
    }
    // Delivers whatever the destroyed instances left in the queue, so a callback that still refers
    // to one of them would run here.
    ASSERT_TRUE (test::flushMessages());
}

} // namespace vexa
