// A second process for the instance detector's tests: runs the check with the
// port and lock file it is given and reports what it decided and, when
// refused, the notice a refused instance shows. The report goes to stdout
// and, whole, to the report file when one is named (it appears only when
// complete). With --stay it then keeps its detector (and so its listener or
// lock) until it is killed.
//
// Usage: vexa_instance_check --port N --lock FILE [--report FILE] [--checks K]
//                            [--host none|bitwig|reaper] [--stay]

#include "programs/ProgramArguments.h"
#include "engine/InstanceDetector.h"
#include "ui/shell/InstanceError.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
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
                     "[--host none|bitwig|reaper] [--stay]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    vexa::InstanceDetector detector (settings);

    juce::String report;
    report << "identity " << detector.getIdentityText() << "\n";

    const int checks = juce::jmax (1, args.valueOf ("--checks", "1").getIntValue());
    bool started = true;

    for (int i = 0; i < checks; ++i)
    {
        started = detector.check();
        report << "verdict " << (started ? "start" : "inert") << "\n";
    }

    report << "listening " << detector.getListeningPort() << "\n";

    if (! started)
    {
        vexa::InstanceError notice;
        const auto host = args.valueOf ("--host", "none");
        notice.setBitwig (host == "bitwig");
        notice.setReaper (host == "reaper");
        report << "notice-heading " << vexa::InstanceError::heading << "\n"
               << "notice-body-begin\n" << notice.getBodyText() << "\nnotice-body-end\n";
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
