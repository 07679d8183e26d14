/*
 * Works through the sources in order under one hold on the library, giving the tagger a slice of
 * the progress bar for each. The recount comes last and is skipped once a stop is requested; an
 * exception ends the whole pass and is logged.
 */
#include "indexing/RetagAllJob.h"

#include "indexing/LibraryOperationHold.h"

namespace vexa
{

RetagAllJob::RetagAllJob (LibraryJobServices& servicesToUse, Overlay* modals)
    : ThreadWithModal (title, true, true, modals, stopTimeoutMs),
      services (servicesToUse),
      tagger (servicesToUse)
{
}

RetagAllJob::~RetagAllJob()
{
    // Stops the thread while the tagger that run() uses still exists.
    stopThread (stopTimeoutMs);
}

void RetagAllJob::run()
{
    LibraryOperationHold hold (services.library);

    if (! hold.take (LibraryOperationHold::forJob (*this, services.sync)))
        return;

    setStatusMessageNow (title);

    try
    {
        // At least 1, so an empty library causes no division by zero.
        const auto total = (double) juce::jmax (1, services.data.files().countAllFiles());
        const auto sources = services.library.getSources();
        services.tags.registerKeywords();

        int done = 0;

        for (size_t i = 0; i < sources.size(); ++i)
        {
            if (threadShouldExit())
                return;

            const auto& source = sources[i];
            setStatusMessage ("Processing " + juce::String ((int) i + 1) + "/" + juce::String ((int) sources.size()));

            const auto files = services.data.files().getSourceFiles (source->getId());
            // With 200 files in sources of 50 and 150, the calls pass 0 and 0.25, then 0.25 and
            // 0.75.
            tagger.setProgressWindow (done / total, (double) files.size() / total);
            tagger.retagLibrary (this, *source, files);
            done += (int) files.size();
        }

        if (! threadShouldExit())
            services.data.fileTags().recountTagUsage();
    }
    catch (const std::exception& e)
    {
        services.log.log ("RetagLibraryJob:: Exception in tagging : " + juce::String (e.what()));
    }
}

} // namespace vexa
