// A second process for the instance detector's tests: runs the check with the
// port and lock file it is given and reports what it decided and, when
// refused, the notice a refused instance shows. The report goes to stdout
// and, whole, to the report file when one is named (it appears only when
// complete). With --detectors D it builds D detectors one after another, as a
// host that scans the plug-in and then loads it does, and reports how long
// each one's first check took. With --stay it then keeps its last detector
// (and so its listener or lock) until it is killed.
//
// Usage: vexa_instance_check --port N --lock FILE [--report FILE] [--checks K]
//                            [--detectors D] [--host none|bitwig|reaper] [--stay]

#include "programs/ProgramArguments.h"
#include "engine/InstanceDetector.h"
#include "ui/editor/InstanceError.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

int main (int argc, char** argv)
{
    const ProgramArguments args (argc, argv);

    vexa::InstanceDetector::Settings settings;
    settings.port = args.valueOf ("--port", "-1").getIntValue();
    settings.lockFile = juce::File (args.valueOf ("--lock", {}));

    if (settings.port < 0 || settings.lockFile == juce::File())
    {
        std::cerr << "usage: vexa_instance_check --port N --lock FILE [--report FILE] [--checks K] "
                     "[--detectors D] [--host none|bitwig|reaper] [--stay]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::String report;
    std::unique_ptr<vexa::InstanceDetector> detector;
    const int detectors = juce::jmax (1, args.valueOf ("--detectors", "1").getIntValue());
    const int checks = juce::jmax (1, args.valueOf ("--checks", "1").getIntValue());
    bool started = true;

    for (int d = 0; d < detectors; ++d)
    {
        detector.reset();
        detector = std::make_unique<vexa::InstanceDetector> (settings);
        report << "identity " << detector->getIdentityText() << "\n";

        for (int i = 0; i < checks; ++i)
        {
            const auto before = std::chrono::steady_clock::now();
            started = detector->check();
            report << "verdict " << (started ? "start" : "inert") << "\n";

            if (i == 0)
                report << "first-check-ms "
                       << (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - before).count()
                       << "\n";
        }
    }

    report << "listening " << detector->getListeningPort() << "\n";

    if (! started)
    {
        vexa::InstanceError notice;
        const auto host = args.valueOf ("--host", "none");
        notice.setBitwig (host == "bitwig");
        notice.setReaper (host == "reaper");
        report << "notice-heading " << vexa::InstanceError::heading << "\n"
               << "notice-body-begin\n"
               << notice.getBodyText() << "\nnotice-body-end\n";
    }

    report << "ready\n";
    std::cout << report << std::flush;

    if (const auto reportFile = args.valueOf ("--report", {}); reportFile.isNotEmpty())
    {
        const juce::File target (reportFile);
        const auto part = target.getSiblingFile (target.getFileName() + ".part");

        if (! part.replaceWithText (report) || ! part.moveFileTo (target))
            return 3;
    }

    if (args.has ("--stay"))
        for (int waited = 0; waited < 120; ++waited)   // killed by the test long before
            std::this_thread::sleep_for (std::chrono::seconds (1));

    return 0;
}
