#pragma once

#include <set>

namespace vexa
{

// What the folder sync service asks of the plug-in instances of the process
// once it has changed the library. The controller implements it; "every"
// means each live instance, "the editor instance" the one whose editor was
// opened first, else the first instance. Message thread.
class SyncInstances
{
public:
    virtual ~SyncInstances() = default;

    // Every instance drops these items from its list cache (new paths).
    virtual void forgetCachedItems (const std::set<int>& fileIds) = 0;
    // Every instance gives its cached item of that file the download status.
    virtual void setCachedDownloadStatus (int fileId, int status) = 0;
    // Every instance searches again, keeping its selected row in view.
    virtual void searchAgain() = 0;
    // The editor instance starts background analysis when files need it.
    virtual void runAnalysisIfRequired() = 0;
    // The editor instance asks whether to refresh the changed libraries.
    virtual void askRefreshLibraries() = 0;
    // The editor instance stops analysis and checks for missing libraries.
    virtual void sourceDisappeared() = 0;
};

} // namespace vexa
