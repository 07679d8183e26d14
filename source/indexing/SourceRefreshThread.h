#pragma once

#include "indexing/LibraryJobServices.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace vexa
{

// Refreshes one library source on the thread "Sync Refresh" after the system
// lost changes below its root: waits for the library-operation flag as a
// library job does, then brings the source's rows in line with its folders,
// tagging what is new. No overlay: nobody asked for it. Its change message
// says the refresh has ended.
class SourceRefreshThread : public juce::Thread,
                            public juce::ChangeBroadcaster
{
public:
    SourceRefreshThread (LibraryJobServices& services, int sourceId);
    // Asks the refresh to stop and waits for it; what it stored stays.
    ~SourceRefreshThread() override;

    void run() override;

    int getSourceId() const noexcept { return sourceId; }
    bool hasChanged() const noexcept { return changed.load(); }

    static constexpr const char* threadName = "Sync Refresh";
    static constexpr int stopTimeoutMs = 20000;

private:
    LibraryJobServices& services;
    const int sourceId;
    std::atomic<bool> changed { false };

    JUCE_DECLARE_NON_COPYABLE (SourceRefreshThread)
};

} // namespace vexa
