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
    stopThread (stopTimeoutMs);
}

void RemoveLibraryTask::run()
{
    LibraryOperationHold hold (services.library);

    if (! hold.take ({ [this] { return threadShouldExit(); },
                       [this]
                       {
                           if (services.sync != nullptr)
                               services.sync->stopStartupRefresh();

                           setStatusMessageNow (LibraryOperationHold::waitingTitle);
                       } }))
        return;

    setStatusMessageNow (title);
    services.data.removeSource (sourceId, true, true);
}

} // namespace vexa
