#include "indexing/SourceRefreshThread.h"

#include "indexing/RefreshLibraryJob.h"

namespace vexa
{

SourceRefreshThread::SourceRefreshThread (LibraryJobServices& servicesToUse, int sourceToRefresh)
    : juce::Thread (threadName), services (servicesToUse), sourceId (sourceToRefresh)
{
}

SourceRefreshThread::~SourceRefreshThread()
{
    signalThreadShouldExit();
    stopThread (stopTimeoutMs);
}

void SourceRefreshThread::run()
{
    services.log.log ("SyncContentsService:: refreshing source " + juce::String (sourceId) + " after lost changes.");

    try
    {
        // The job's body runs here; it takes the flag itself, waiting while a
        // job holds it, and stops when this thread is asked to exit.
        RefreshLibraryJob job (services, nullptr, this);
        job.onlySourceId = sourceId;
        job.skipIfBusy = false;
        job.lockHeld = false;
        job.skipKeepMissing = true;
        job.applyChanges = true;
        job.run();
        changed = job.changed;
    }
    catch (const std::exception& e)
    {
        services.log.log ("SyncContentsService:: the refresh of source " + juce::String (sourceId) + " failed: " + e.what());
    }

    sendChangeMessage();
}

} // namespace vexa
