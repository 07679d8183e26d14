#pragma once

#include "controller/AppActionsInstances.h"
#include "indexing/SyncInstances.h"

namespace vexa
{

// What the folder sync service asks of the plug-in instances, answered by the
// live controllers of the process. Message thread.
class AppActionsSyncInstances : public SyncInstances
{
public:
    explicit AppActionsSyncInstances (AppActionsInstances& instances);

    void forgetCachedItems (const std::set<int>& fileIds) override;
    void setCachedDownloadStatus (int fileId, int status) override;
    void searchAgain() override;
    void runAnalysisIfRequired() override;
    void askRefreshLibraries() override;
    void sourceDisappeared() override;

private:
    AppActionsInstances& instances;

    JUCE_DECLARE_NON_COPYABLE (AppActionsSyncInstances)
};

} // namespace vexa
