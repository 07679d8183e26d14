#pragma once

#include "platform/MainLog.h"
#include "platform/ReportingFolderWatcher.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

namespace vexa
{

// The folder watcher on Windows' ReadDirectoryChangesW: one recursive watch
// per root, read overlapped on the thread "folder watcher". A rename reported
// inside one root is a move; across roots it is a deletion and a creation. A
// folder that appears is reported with everything it already holds. A lost
// buffer of events is reported for its root. Roots are looked at every half
// second: one deleted or renamed away is reported and looked for again.
// Public methods: message thread.
class WindowsFolderWatcher : public ReportingFolderWatcher,
                             private juce::Thread
{
public:
    explicit WindowsFolderWatcher (MainLog& log);
    ~WindowsFolderWatcher() override;

    void addFolder (const juce::File& root) override;
    void removeFolder (const juce::File& root) override;
    std::vector<juce::File> getWatchedFolders() const override;

    static constexpr int returnPollMs = 500;

private:
    struct Root;

    void run() override;

    // Reader thread, with the lock held.
    bool startReading (Root& root);
    void readCompleted (Root& root);
    void stopReading (Root& root);
    void closeRoot (Root& root);
    // Reader thread, without the lock.
    void lookForMovedRoots();
    void postTree (const juce::File& folder);
    void post (FolderChange::Kind kind, const juce::File& file, const juce::File& previous = {});

    MainLog& log;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<Root>> roots;
    std::vector<std::unique_ptr<Root>> retired;
    void* wakeEvent = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WindowsFolderWatcher)
};

} // namespace vexa
