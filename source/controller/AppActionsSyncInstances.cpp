/*
 * Translates the requests of the sync service into calls on the shared registry, which moves them
 * to the message thread. Cache, status and search requests reach every controller, because each
 * has its own sample list; analysis, the refresh question and the missing library check go to one
 * controller, so the user isn't asked once per instance. The registry is held by reference and
 * must outlive this object.
 */
#include "controller/AppActionsSyncInstances.h"

#include "controller/AppActions.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/SampleListModel.h"

namespace vexa
{

AppActionsSyncInstances::AppActionsSyncInstances (AppActionsInstances& instancesToUse)
    : instances (instancesToUse)
{
}

void AppActionsSyncInstances::forgetCachedItems (const std::set<int>& fileIds)
{
    instances.forgetFilesInAll (fileIds);
}

void AppActionsSyncInstances::setCachedDownloadStatus (int fileId, int status)
{
    instances.callOnAll ([fileId, status] (AppActions* actions)
    {
        if (auto item = actions->getSampleList().getCachedItem (fileId))
        {
            // The cast is unchecked: callers must pass a value of DownloadStatus::Statuses.
            item->setDownloadStatus ((DownloadStatus::Statuses) status);
            item->sendChangeMessage();
        }
    });
}

void AppActionsSyncInstances::searchAgain()
{
    instances.rerunSearchInAll();
}

void AppActionsSyncInstances::runAnalysisIfRequired()
{
    instances.runAnalysisInEditorInstance();
}

void AppActionsSyncInstances::askRefreshLibraries()
{
    instances.callOnEditorInstance ([] (AppActions* actions) { actions->askRefreshLibraries(); });
}

// The instance stops analysing the vanished files and asks what to do about
// the missing library.
void AppActionsSyncInstances::sourceDisappeared()
{
    instances.callOnEditorInstance ([] (AppActions* actions)
    {
        actions->stopAnalysis();
        actions->getLibraryActions().checkMissingLibraries (false);
    });
}

} // namespace vexa
