/*
 * Waits for the library-operation hold, then deletes one source's rows; without the hold nothing
 * is removed.
 */
#include "indexing/RemoveLibraryTask.h"

#include "indexing/LibraryOperationHold.h"

namespace vexa
{

RemoveLibraryTask::RemoveLibraryTask (LibraryJobServices& servicesToUse, int sourceIdToRemove, Overlay* modals)
    : ThreadWithModal (title, false, false, modals, stopTimeoutMs),
      services (servicesToUse),
      sourceId (sourceIdToRemove)
{
}

RemoveLibraryTask::~RemoveLibraryTask()
{
    // The thread has to end here, while the members that run uses still exist.
    stopThread (stopTimeoutMs);
}

void RemoveLibraryTask::run()
{
    LibraryOperationHold hold (services.library);

    if (! hold.take (LibraryOperationHold::forJob (*this, services.sync)))
        return;

    setStatusMessageNow (title);
    services.data.sources().removeSource (sourceId, true);
}

} // namespace vexa
