/*
 * Adds a folder as a library source in one call that returns when the scan has ended. Checks that
 * need no job come first; then analysis stops, the scan runs, and watching, tag counts and
 * analysis follow in that order.
 */
#include "controller/LibraryFolderJobs.h"

#include "indexing/ScanAndTagJob.h"

namespace vexa
{

LibraryFolderJobs::LibraryFolderJobs (LibraryActions::Controller& controllerToUse, LibraryActions& actionsToUse,
                                      LibraryJobServices& servicesToUse)
    : controller (controllerToUse), actions (actionsToUse), services (servicesToUse)
{
}

bool LibraryFolderJobs::addWatchedSource (const juce::File& folder, const juce::String& name)
{
    services.log.log ("LibraryActions:: Add source " + name + " at " + folder.getFullPathName());

    if (! folder.isDirectory())
    {
        services.log.log ("LibraryActions:: Not a folder, nothing added: " + folder.getFullPathName());
        return false;
    }

    // Tested before analysis is stopped, so a refusal here leaves nothing to restart. The job's
    // own answer is still read below, since the library can change before the scan starts.
    if (services.library.getPathRelation (folder) != LibraryState::Unrelated)
    {
        services.log.log ("LibraryActions:: " + folder.getFullPathName()
                          + " is part of the library or holds one of its folders, nothing added");
        return false;
    }

    controller.stopAnalysis();
    bool added = false;

    {
        // The braces destroy the job before the follow-up work starts; only added outlives it.
        ScanAndTagJob job (services, controller.getModals(), {});
        job.setFolder (folder);
        job.setSourceName (name);

        // The controller went meanwhile, and this object with it.
        if (! controller.runLibraryJob (job))
            return false;

        // A stopped scan keeps its source: the next refresh finishes it.
        added = job.getResult().source != nullptr && ! job.getResult().alreadyPartOfLibrary;
    }

    if (added)
    {
        // Without a sync service the source still counts as added, just unwatched.
        if (services.sync != nullptr)
            services.sync->startWatching (folder);

        actions.refreshTagCounts();
    }

    // Reached when the job added nothing too, because analysis was stopped for it either way.
    controller.runAnalysisIfRequired();
    return added;
}

} // namespace vexa
