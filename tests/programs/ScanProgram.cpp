// A second process for the library jobs' tests: scans a folder into a
// database like the plug-in would, and with --hang stops for good once the
// tagger is part way through, printing "tagging" so the test can kill it
// there. Without --hang it prints "done" at the end.
//
// Usage: vexa_scan_program --database FILE --folder FOLDER [--hang]

#include "programs/ProgramArguments.h"
#include "database/LocalDataService.h"
#include "indexing/ScanAndTagJob.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <thread>

namespace
{
    class HangingScan : public vexa::ScanAndTagJob
    {
    public:
        HangingScan (vexa::LibraryJobServices& services, bool hangToUse)
            : ScanAndTagJob (services, nullptr, {}), services (services), hang (hangToUse) {}

        void setProgress (double value) override
        {
            ScanAndTagJob::setProgress (value);
            const auto sources = services.library.getSources();

            if (hang && ! sources.empty() && sources.front()->getTaggedCount() > 20)
            {
                std::cout << "tagging" << std::endl;

                for (;;)
                    std::this_thread::sleep_for (std::chrono::seconds (1));
            }
        }

    private:
        vexa::LibraryJobServices& services;
        const bool hang;
    };
}

int main (int argc, char** argv)
{
    const ProgramArguments args (argc, argv);

    const juce::File database (args.valueOf ("--database")), folder (args.valueOf ("--folder"));

    if (database == juce::File() || folder == juce::File())
    {
        std::cerr << "usage: vexa_scan_program --database FILE --folder FOLDER [--hang]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::SharedResourcePointer<vexa::LibraryState> library;
    juce::SharedResourcePointer<vexa::TagsModel> tags;
    juce::SharedResourcePointer<vexa::MainLog> log;
    vexa::LocalDataService data;

    if (! data.open (database, true))
        return 3;

    data.loadTags();
    vexa::LibraryJobServices services { data, *library, *tags, *log };
    HangingScan job (services, args.has ("--hang"));
    job.setFolder (folder);
    job.run();

    std::cout << (job.getResult().complete ? "done" : "incomplete") << std::endl;
    return 0;
}
