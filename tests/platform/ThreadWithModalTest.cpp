/*
 * Runs jobs through ThreadWithModal and LongRunningAction with no overlay, with a fake one, and in
 * a child process. The job's body works on a thread of its own while runThread holds the caller
 * and keeps the message loop going, which lets the timers below cancel it. runThread returns true
 * when the body ran to its end and false when it was cancelled. Progress and messages go from the
 * body to the overlay until a cancel, after which they are dropped.
 */
#include "controller/LongRunningAction.h"
#include "support/FakeOverlay.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // Counts to a limit, one step per millisecond, until asked to stop.
    class CountingJob : public ThreadWithModal
    {
    public:
        CountingJob (Overlay* overlay, int stepsToRun, bool withCancel = true)
            : ThreadWithModal ("Counting", true, withCancel, overlay, 2000), steps (stepsToRun) {}

        // The thread has to stop before the members below are destroyed, since run() reads and
        // writes them.
        ~CountingJob() override { stopThread (2000); }

        void run() override
        {
            for (int i = 0; i < steps && ! threadShouldExit(); ++i)
            {
                // Counted from one so that the last step reports exactly 1.0: with 20 steps, 20 /
                // 20.
                done = i + 1;
                setProgress ((double) done / steps);
                setStatusMessage ("step " + juce::String (done.load()));
                wait (1);
            }

            // A job asked to stop counts as unfinished, even if the request came during its last
            // step.
            finished = ! threadShouldExit();
        }

        const int steps;
        std::atomic<int> done { 0 };
        std::atomic<bool> finished { false };
    };

    struct FakeController : public LongRunningAction::Controller
    {
        ThreadWithModal::Overlay* getModals() override { return overlay; }
        void stopAnalysis() override { events += "stop "; }
        void runAnalysisIfRequired() override { events += "run "; }

        ThreadWithModal::Overlay* overlay = nullptr;
        // Both calls append to one string, so it shows their order as well as that they were made.
        juce::String events;
    };
}

TEST (ThreadWithModal, WithoutAnOverlayTheJobRunsToItsEndAndReportsProgress)
{
    CountingJob job (nullptr, 20);
    EXPECT_TRUE (job.runThread());
    EXPECT_TRUE (job.finished);
    EXPECT_DOUBLE_EQ (job.getProgress(), 1.0);
    EXPECT_FALSE (job.wasCancelled());
}

TEST (ThreadWithModal, WithoutAnOverlayCancelStopsTheJobAndIsReported)
{
    // At a millisecond or more a step this would take at least 100 seconds, so the job can end
    // early only through the cancel after 30 ms.
    CountingJob job (nullptr, 100000);
    juce::Timer::callAfterDelay (30, [&job] { job.cancel(); });

    EXPECT_FALSE (job.runThread());
    EXPECT_FALSE (job.finished);
    EXPECT_TRUE (job.wasCancelled());

    const auto progressAtCancel = job.getProgress();
    // A late update from a body that has not yet noticed the cancel must not move the progress.
    job.setProgress (0.99);
    EXPECT_EQ (job.getProgress(), progressAtCancel);
}

TEST (ThreadWithModal, ShowsItsOverlayAndHidesItWhenDone)
{
    test::FakeOverlay overlay;
    {
        CountingJob job (&overlay, 10);
        // The constructor already shows the overlay, before runThread is called.
        EXPECT_TRUE (overlay.showing);
        EXPECT_EQ (overlay.flags, ThreadWithModal::progressBarFlag | ThreadWithModal::cancelButtonFlag);
        EXPECT_EQ (overlay.width, 540);
        EXPECT_EQ (overlay.minHeight, 195);
        EXPECT_EQ (overlay.getTitle(), "Counting");

        EXPECT_TRUE (job.runThread());
        EXPECT_FALSE (overlay.showing);
        EXPECT_DOUBLE_EQ (overlay.progress, 1.0);
    }
    // Read after the job is destroyed, when its last step message must no longer be in the
    // overlay.
    EXPECT_TRUE (overlay.body.isEmpty());
}

TEST (ThreadWithModal, OverlayCancelEndsTheJobAndLaterUpdatesAreIgnored)
{
    // Declared before the job, which keeps a pointer to it, so that the overlay is destroyed last.
    test::FakeOverlay overlay;
    CountingJob job (&overlay, 100000);
    juce::Timer::callAfterDelay (30, [&overlay] { overlay.pressCancel(); });

    EXPECT_FALSE (job.runThread());
    EXPECT_FALSE (job.finished);
    EXPECT_TRUE (job.wasCancelled());

    const auto before = overlay.progress.load();
    job.setProgress (0.5);
    job.setStatusMessageNow ("late");
    EXPECT_EQ (overlay.progress.load(), before);
    EXPECT_NE (overlay.getTitle(), "late");
}

TEST (ThreadWithModal, AKeptOverlayStaysWithItsTextsAfterTheJob)
{
    test::FakeOverlay overlay;
    CountingJob job (&overlay, 5, false);
    EXPECT_EQ (overlay.flags, ThreadWithModal::progressBarFlag);

    job.keepModalAfterRun();
    EXPECT_TRUE (job.runThread());
    EXPECT_TRUE (overlay.showing);
    // The last message may reach the overlay after runThread has returned, so the loop runs until
    // it does.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return overlay.body == "step 5"; }));
}

TEST (LongRunningAction, PausesAnalysisAroundItsJobAndShowsASpinner)
{
    test::FakeOverlay overlay;
    FakeController controller;
    controller.overlay = &overlay;

    juce::String seen;
    LongRunningAction action ([&] (LongRunningAction& self)
    {
        // Copied while the body runs: the analysis is stopped by then and not yet started again.
        seen = controller.events;
        self.setProgress (0.5);
    }, &controller, "Working", false, false);

    EXPECT_EQ (overlay.flags, ThreadWithModal::spinnerFlag);
    EXPECT_TRUE (action.runThread());
    EXPECT_EQ (seen, "stop ");
    EXPECT_EQ (controller.events, "stop run ");
    EXPECT_DOUBLE_EQ (action.getProgress(), 0.5);
}

TEST (LongRunningAction, RunsWithoutAController)
{
    bool ran = false;
    LongRunningAction action ([&] (LongRunningAction&) { ran = true; }, nullptr, "Working", true, true);
    EXPECT_TRUE (action.runThread());
    EXPECT_TRUE (ran);
}

} // namespace vexa

namespace vexa
{

// In a process of its own: the quit leaves that process's message loop for good.
TEST (ThreadWithModal, AnApplicationToldToQuitEndsTheJobAndItsLauncherPromptly)
{
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { VEXA_MODAL_QUIT_PROGRAM, "--quit-after-ms", "300" }));

    const auto finished = child.waitForProcessToFinish (15000);
    // The assertion below leaves the test when it fails, so a child that hangs is killed first.
    if (! finished)
        child.kill();
    ASSERT_TRUE (finished) << "the launcher never returned once the loop was told to quit";

    const auto output = child.readAllProcessOutput();
    EXPECT_TRUE (output.contains ("RESULT finished=0 bodyEnded=1")) << output;
    const auto seconds = output.fromFirstOccurrenceOf ("seconds=", false, false).getDoubleValue();
    EXPECT_LT (seconds, 5.0) << output;
}

} // namespace vexa
