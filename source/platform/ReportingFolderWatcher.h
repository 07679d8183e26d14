#pragma once

#include "platform/FolderWatcher.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <vector>

namespace vexa
{

// What every platform's folder watcher shares: changes reported from its
// reading thread, handed to the listener in batches on the message thread,
// in order.
class ReportingFolderWatcher : public FolderWatcher,
                               private juce::AsyncUpdater
{
public:
    void setListener (FolderWatcher::Listener* listener) override;

protected:
    // Any thread.
    void report (FolderChange change);
    // Message thread: drops a delivery that is still due (when destroyed).
    void cancelReports() { cancelPendingUpdate(); }

private:
    void handleAsyncUpdate() override;

    std::mutex changesLock;
    std::vector<FolderChange> changes;
    FolderWatcher::Listener* listener = nullptr;
};

} // namespace vexa
