/*
 * Takes the library-operation flag, by one try or by polling, and remembers whether this object
 * owns it. The owner's flag guards both ways: a repeated take succeeds without asking the library
 * again, and a repeated release does nothing.
 */
#include "indexing/LibraryOperationHold.h"

namespace vexa
{

LibraryOperationHold::LibraryOperationHold (LibraryState& libraryToUse)
    : library (libraryToUse)
{
}

LibraryOperationHold::~LibraryOperationHold()
{
    release();
}

bool LibraryOperationHold::tryTake()
{
    if (! held)
        held = library.tryAcquireLibraryOperation();

    return held;
}

bool LibraryOperationHold::take (const Waiting& waiting)
{
    if (tryTake())
        return true;

    if (waiting.onFirstWait)
        waiting.onFirstWait();

    for (;;)
    {
        juce::Thread::sleep (pollIntervalMs);

        if (waiting.shouldExit && waiting.shouldExit())
            return false;

        if (tryTake())
            return true;
    }
}

void LibraryOperationHold::release()
{
    if (held)
    {
        held = false;
        library.releaseLibraryOperation();
    }
}

LibraryOperationHold::Waiting LibraryOperationHold::forJob (ThreadWithModal& job, LibrarySync* sync)
{
    // The callables keep a reference to the job, so it must outlive them. A null sync skips only
    // the refresh stop; the status message is still set.
    return { [&job] { return job.threadShouldExit(); },
             [&job, sync]
             {
                 if (sync != nullptr)
                     sync->stopStartupRefresh();

                 job.setStatusMessageNow (waitingTitle);
             } };
}

} // namespace vexa
