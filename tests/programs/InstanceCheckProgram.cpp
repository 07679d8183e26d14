// A second process for the instance detector's tests: runs the check with the
// port and lock file it is given, prints what it decided and, when refused,
// the notice a refused instance shows. With --stay it then keeps its detector
// (and so its listener or lock) until it is killed.
//
// Usage: vexa_instance_check --port N --lock FILE [--checks K] [--host none|bitwig|reaper] [--stay]

#include "engine/InstanceDetector.h"
#include "ui/shell/InstanceError.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <thread>

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto valueOf = [&args] (const char* name, const juce::String& fallback)
    {
        const int index = args.indexOf (name);
        return index >= 0 && index + 1 < args.size() ? args[index + 1] : fallback;
    };

    vexa::InstanceDetector::Settings settings;
    settings.port = valueOf ("--port", "-1").getIntValue();
    settings.lockFile = juce::File (valueOf ("--lock", {}));

    if (settings.port < 0 || settings.lockFile == juce::File())
    {
        std::cerr << "usage: vexa_instance_check --port N --lock FILE [--checks K] [--host none|bitwig|reaper] [--stay]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    vexa::InstanceDetector detector (settings);

    std::cout << "identity " << detector.getIdentityText() << std::endl;

    const int checks = juce::jmax (1, valueOf ("--checks", "1").getIntValue());
    bool started = true;

    for (int i = 0; i < checks; ++i)
    {
        started = detector.check();
        std::cout << "verdict " << (started ? "start" : "inert") << std::endl;
    }

    std::cout << "listening " << detector.getListeningPort() << std::endl;

    if (! started)
    {
        vexa::InstanceError notice;
        const auto host = valueOf ("--host", "none");
        notice.setBitwig (host == "bitwig");
        notice.setReaper (host == "reaper");
        std::cout << "notice-heading " << vexa::InstanceError::heading << "\n"
                  << "notice-body-begin\n" << notice.getBodyText() << "\nnotice-body-end" << std::endl;
    }

    std::cout << "ready" << std::endl;

    if (args.contains ("--stay"))
        for (int waited = 0; waited < 120; ++waited)   // killed by the test long before
            std::this_thread::sleep_for (std::chrono::seconds (1));

    return 0;
}
