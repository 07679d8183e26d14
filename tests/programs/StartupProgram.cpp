// A plug-in instance started on whatever data folder its HOME holds, for the
// tests that start instances on damaged folders in a child process: it starts
// the instance, opens an editor that records the start-up alert, loads the data
// when the start-up succeeded, and prints what happened:
//   result started | result refused <reason>
//   alert <title>            (one line per alert)
//   alert-message <message>  (after each alert, its text on one line)
//   peak-rss-kb <n>
// Exit code 0 whenever it got that far; a crash or hang is the test's to see.
//
// Usage: vexa_startup_program

#include "controller/RecordingFakes.h"
#include "controller/StartupReport.h"
#include "support/RecordingEditor.h"
#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <sys/resource.h>

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    {
        auto processor = vexa::test::makeProcessor();
        auto& actions = vexa::test::controllerOf (*processor);

        const bool ended = vexa::test::runMessageLoopUntil (
            [&]
            { return ! actions.isStartingUp() || actions.getStartupReport().getError().isNotEmpty(); },
            40000);

        if (! ended)
        {
            std::cout << "result still starting" << std::endl;
            return 4;
        }

        std::unique_ptr<vexa::test::RecordingEditor> editor (vexa::test::openEditor (*processor));
        const bool started = actions.getStartupReport().getError().isEmpty();

        if (started)
            actions.loadData();

        vexa::test::flushMessages();
        vexa::test::runMessageLoopUntil ([&]
                                         { return editor != nullptr && ! editor->services.alerts.empty(); },
                                         300);

        std::cout << "result " << (started ? juce::String ("started") : "refused " + actions.getStartupReport().getError()) << std::endl;

        if (editor != nullptr)
            for (const auto& alert : editor->services.alerts)
            {
                std::cout << "alert " << alert.title << std::endl;
                std::cout << "alert-message " << alert.message.replace ("\n", " ") << std::endl;
            }

        editor.reset();
        actions.stopAnalysis();
        processor.reset();
    }

    struct rusage usage
    {
    };
    getrusage (RUSAGE_SELF, &usage);
    std::cout << "peak-rss-kb " << usage.ru_maxrss << std::endl;

    // This image's own peak: the figure above may hold its parent's from before the exec.
    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
        if (line.startsWith ("VmHWM:"))
            std::cout << "own-peak rss=" << line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() << std::endl;
    return 0;
}
