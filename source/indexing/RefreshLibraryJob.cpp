#include "indexing/RefreshLibraryJob.h"

#include "indexing/LibraryOperationHold.h"

namespace vexa
{

RefreshLibraryJob::RefreshLibraryJob (LibraryJobServices& servicesToUse, Overlay* modals, juce::Thread* startupThreadToUse)
    : RefreshReplaceCommon (servicesToUse, modals, title, startupThreadToUse)
{
}

RefreshLibraryJob::~RefreshLibraryJob()
{
    stopThread (stopTimeoutMs);
}

void RefreshLibraryJob::run()
{
    LibraryOperationHold hold (services.library);

    if (! lockHeld)
    {
        if (skipIfBusy)
        {
            if (! hold.tryTake())
                return;
        }
        else if (! hold.take ({ [this] { return shouldStop(); },
                                [this] { setTitle (LibraryOperationHold::waitingTitle); } }))
        {
            return;
        }
    }

    setTitle ("Checking for incomplete libraries");
    changed = checkIncompleteSources();

    if (shouldStop())
        return;

    setTitle ("Checking for changed libraries");
    const auto changes = findChangedSources (services.library.getSources());

    if (shouldStop())
        return;

    if (! changes.empty())
    {
        setTitle ("Updating changed libraries");
        changed = processSourceChanges (changes, applyChanges) || changed;
    }
}

} // namespace vexa
