/*
 * Runs the supplied search once, between taking and releasing the library-operation flag. The
 * atomic holdingFlag records who still has to release, as both run() and the destructor can do it.
 */
#include "indexing/StartupRefreshThread.h"

#include "platform/ThreadHeapTopRelease.h"

namespace vexa
{

StartupRefreshThread::StartupRefreshThread (LibraryState& libraryToUse, MainLog& logToUse, ChangeSearch searchToRun)
    : juce::Thread (threadName), library (libraryToUse), log (logToUse), search (std::move (searchToRun))
{
}

StartupRefreshThread::~StartupRefreshThread()
{
    signalThreadShouldExit();
    stopThread (stopTimeoutMs);

    // Still true if the thread was ended before its own release; the exchange lets just one side
    // release.
    if (holdingFlag.exchange (false))
    {
        library.refreshEnd();
        library.releaseLibraryOperation();
    }
}

void StartupRefreshThread::run()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    log.log ("SyncContentService::Thread:: running thread");

    // Doesn't wait: a busy library ends the run without a change message.
    if (! library.tryAcquireLibraryOperation())
    {
        log.log ("SyncContentService::Thread:: exiting thread, Library is locked.");
        return;
    }

    holdingFlag = true;
    library.refreshStart();
    log.log ("SyncContentService::Thread:: refreshing sources.");

    try
    {
        if (search)
            changed = search (*this);
    }
    catch (const std::exception& e)
    {
        log.log ("SyncContentService::Thread:: the search for changes failed: " + juce::String (e.what()));
    }

    // Sent after a failed search too, with changed still false; listeners are called later, on the
    // message thread.
    sendChangeMessage();

    // The destructor may have ended the run for us.
    if (holdingFlag.exchange (false))
    {
        library.refreshEnd();
        library.releaseLibraryOperation();
    }

    log.log ("SyncContentService::StartupRefreshThread:: exiting thread, finished.");
}

} // namespace vexa
