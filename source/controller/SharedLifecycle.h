#pragma once

#include "controller/SharedServices.h"
#include "indexing/Analyser.h"
#include "state/DataFolder.h"

#include <juce_events/juce_events.h>

#include <atomic>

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

    // Message thread.
    bool dataLoaded = false;
};

} // namespace vexa
