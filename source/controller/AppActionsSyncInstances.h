#pragma once

#include "controller/AppActionsInstances.h"
#include "indexing/SyncInstances.h"
#include "platform/MainLog.h"

namespace vexa
{

// What the folder sync service asks of the plug-in instances, answered by the
// live controllers of the process. Message thread.
class AppActionsSyncInstances : public SyncInstances
{
public:
    AppActionsSyncInstances (AppActionsInstances& instances, MainLog& log);

    void forgetCachedItems (const std::set<int>& fileIds) override;
    void setCachedDownloadStatus (int fileId, int status) override;
    void searchAgain() override;
    void runAnalysisIfRequired() override;
    void askRefreshLibraries() override;
    void sourceDisappeared() override;
    void refreshSource (int sourceId) override;

private:
    AppActionsInstances& instances;
    MainLog& log;

    JUCE_DECLARE_NON_COPYABLE (AppActionsSyncInstances)
};

} // namespace vexa
