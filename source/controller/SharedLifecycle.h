#pragma once

#include "controller/SharedServices.h"
#include "indexing/Analyser.h"
#include "state/DataFolder.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace vexa
{

// What the instances of a process share of their lifecycle: the one Analyser
// with the services it is given, and whether the library data has been
// loaded into the process-wide models. Held through
// juce::SharedResourcePointer<SharedLifecycle>: created by the first
// controller, destroyed with the last, after its analysis thread has stopped.
struct SharedLifecycle
{
    juce::SharedResourcePointer<SharedServices> services;
    Analyser analyser { *services->dataService, *services->library, *services->log, getDataFolder() };

    // Set on the message thread, read by the start-up threads too.
    std::atomic<bool> dataLoaded { false };

    // What a start-up thread read ahead for the data load: one reads, the
    // others find it done. Under preloadLock.
    std::mutex preloadLock;
    bool preloaded = false;
    int preloadedFileCount = -1;
};

} // namespace vexa
