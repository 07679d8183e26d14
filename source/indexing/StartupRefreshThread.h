#pragma once

#include "platform/MainLog.h"
#include "state/LibraryState.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vexa
{

// Once per process, at start-up: looks for libraries that changed while the
// plug-in was not running, without changing anything, on the thread
// "Sync Contents", holding the library-operation flag for the whole run. Its
// change message tells the sync service the search has ended.
class StartupRefreshThread : public juce::Thread,
                             public juce::ChangeBroadcaster
{
public:
    // Runs on this thread with the flag held and the refresh state started;
    // stops early when the thread is asked to exit. True when a library changed.
    using ChangeSearch = std::function<bool (StartupRefreshThread& thread)>;

    StartupRefreshThread (LibraryState& library, MainLog& log, ChangeSearch search);
    // Asks the search to stop, waits for it, and lets go of the flag and the
    // refresh state if the run still holds them.
    ~StartupRefreshThread() override;

    void run() override;

    bool hasFoundChanges() const noexcept { return changed.load(); }

    // Only ever detects: the user is asked before anything is applied.
    const bool applyChanges = false;

    static constexpr int stopTimeoutMs = 10000;
    static constexpr const char* threadName = "Sync Contents";

private:
    LibraryState& library;
    MainLog& log;
    ChangeSearch search;
    std::atomic<bool> changed { false };
    std::atomic<bool> holdingFlag { false };

    JUCE_DECLARE_NON_COPYABLE (StartupRefreshThread)
};

} // namespace vexa
