/*
 * Runs the base class's passes in a fixed order under the library-operation hold: incomplete
 * sources, detection, applying. Detection fills the change map that applying consumes. The changed
 * flag collects the outcome of the first and last pass for whoever started the job.
 */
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
        // With skipIfBusy a hold that isn't free at once ends the run; otherwise take waits and
        // can be stopped.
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

    auto sources = services.library.getSources();

    if (onlySourceId >= 0)
    {
        sources.clear();

        if (auto source = services.library.getSource (onlySourceId))
            sources.push_back (source);
        else
            return;
    }
    else
    {
        setTitle ("Checking for incomplete libraries");
        changed = checkIncompleteSources();
    }

    if (shouldStop())
        return;

    setTitle ("Checking for changed libraries");
    const auto changes = findChangedSources (sources);

    if (shouldStop())
        return;

    if (! changes.empty())
    {
        setTitle ("Updating changed libraries");
        // The call comes before || so that it runs even when changed is already true.
        changed = processSourceChanges (changes, applyChanges) || changed;
    }
}

} // namespace vexa
