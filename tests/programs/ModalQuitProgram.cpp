// A modal job under a message loop that is told to quit while the job runs,
// as closing the Standalone's window does: the job shows in an overlay, has
// no Cancel button and would take a minute. Prints how runThread ended and how
// long it took; a launcher that never returns leaves the process running.
//
// Usage: vexa_modal_quit_program [--quit-after-ms N]

#include "ProgramArguments.h"
#include "controller/LongRunningAction.h"
#include "support/FakeOverlay.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    const ProgramArguments args (argc, argv);
    const auto quitAfterMs = args.valueOf ("--quit-after-ms", "300").getIntValue();

    juce::ScopedJuceInitialiser_GUI gui;
    vexa::test::FakeOverlay overlay;
    struct Controller : vexa::LongRunningAction::Controller
    {
        vexa::ThreadWithModal::Overlay* getModals() override { return overlay; }
        void stopAnalysis() override {}
        void runAnalysisIfRequired() override {}
        vexa::ThreadWithModal::Overlay* overlay = nullptr;
    } controller;
    controller.overlay = &overlay;
    std::atomic<bool> bodyEnded { false };

    vexa::LongRunningAction job (
        [&bodyEnded] (vexa::LongRunningAction& self)
        {
            for (int i = 0; i < 60000 && ! self.threadShouldExit(); ++i)
                juce::Thread::sleep (1);
            bodyEnded = true;
        },
        &controller, "Downloading product meta-data", true, false);

    juce::Timer::callAfterDelay (quitAfterMs, [] { juce::MessageManager::getInstance()->stopDispatchLoop(); });

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto finished = job.runThread();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    std::cout << "RESULT finished=" << (finished ? 1 : 0) << " bodyEnded=" << (bodyEnded ? 1 : 0)
              << " seconds=" << seconds << std::endl;
    return 0;
}
