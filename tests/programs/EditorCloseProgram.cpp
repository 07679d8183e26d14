// The plug-in with its real editor on screen logs in to the store that the
// environment names (the test's slow local server): its account page asks
// for the products and runs "Downloading product meta-data" for many packs,
// and the editor is closed the way a host closes it while the job runs. Prints how long the launcher took to return
// after the close and the message thread's longest stall after it; a job
// that went on without its box keeps the launcher (and the process) going
// until the last pack has come.
//
// Usage: vexa_editor_close_program [--close-after-ms N]

#include "ProgramArguments.h"
#include "controller/AppActions.h"
#include "controller/StoreServices.h"
#include "engine/TonalithPluginProcessor.h"
#include "online/StoreAccount.h"
#include "state/SettingsState.h"
#include "support/QuietXErrors.h"
#include "support/TestHelpers.h"
#include "ui/editor/VexaWaveEditor.h"

#include <functional>
#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

int fail (const juce::String& message)
{
    std::cout << "FAIL: " << message << std::endl;
    return 1;
}

struct Ticks : juce::Timer
{
    std::function<void()> onTick;
    void timerCallback() override { onTick(); }
};
} // namespace

int main (int argc, char** argv)
{
    const ProgramArguments args (argc, argv);
    const auto closeAfterMs = args.valueOf ("--close-after-ms", "1500").getIntValue();

    const juce::ScopedJuceInitialiser_GUI gui;
    test::installQuietXErrorHandler();

    juce::SharedResourcePointer<SettingsState> settings;
    settings->contentDownloadPath =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Vexa Content").getFullPathName();
    juce::SharedResourcePointer<StoreServices> store;

    std::unique_ptr<TonalithPluginProcessor> processor (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
    auto* actions = dynamic_cast<AppActions*> (processor->getController());
    if (actions == nullptr || ! test::runMessageLoopUntil ([&] { return ! actions->isStartingUp(); }, 60000))
        return fail ("the instance never started");

    std::unique_ptr<VexaWaveEditor> editor (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    if (! test::runMessageLoopUntil ([&] { return editor->isContentBuilt(); }, 30000))
        return fail ("the interface was never built");

    auto& account = store->getAccount();
    std::atomic<bool> loggedIn { false };
    account.requestLogin (StoreAccount::getLoginUrl(), StoreAccount::makeLoginBody ("ann@example.com", "pw"),
                          [&loggedIn] { loggedIn = true; });
    if (! test::runMessageLoopUntil ([&] { return loggedIn.load(); }, 30000) || account.getLoginResult() != StoreAccount::loginOk)
        return fail ("could not log in");
    // What the login page does with a login that succeeded.
    account.getAccount().setUsername ("ann@example.com");

    // The account page in the open editor asks for the products and starts
    // the job itself; the host closes the editor once it has run a while.
    double startedAt = 0, closedAt = 0;
    // The longest the message thread went without running a timer, after the close.
    double lastTick = 0, longestStall = 0;
    Ticks stalls, watch;
    stalls.onTick = [&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (lastTick > 0)
            longestStall = juce::jmax (longestStall, now - lastTick);
        lastTick = now;
    };
    watch.onTick = [&]
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (closedAt > 0 || actions->getNumRunningJobs() == 0)
            return;
        if (startedAt <= 0)
            startedAt = now;
        else if (now - startedAt >= closeAfterMs)
        {
            processor->editorBeingDeleted (editor.get());
            editor.reset();
            closedAt = juce::Time::getMillisecondCounterHiRes();
            stalls.startTimer (10);
        }
    };
    watch.startTimer (20);

    // The job runs inside a message this loop dispatches: the loop sees
    // again only once it has ended.
    const auto loginAt = juce::Time::getMillisecondCounterHiRes();
    const auto ended = test::runMessageLoopUntil ([&]
    {
        const auto noJob = startedAt <= 0 && juce::Time::getMillisecondCounterHiRes() - loginAt > 30000;
        return noJob || (closedAt > 0 && actions->getNumRunningJobs() == 0);
    }, 600000);
    if (startedAt <= 0)
        return fail ("the account page started no job");
    if (! ended)
        return fail ("the job never ended");
    const auto returnedAt = juce::Time::getMillisecondCounterHiRes();
    watch.stopTimer();
    stalls.stopTimer();

    std::cout << "RESULT returnedAfterClose=" << (returnedAt - closedAt) / 1000.0
              << " longestStallMs=" << longestStall << std::endl;

    editor.reset();
    processor.reset();
    test::flushMessages();
    return 0;
}
