#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What the library jobs and actions ask of the folder sync service, which
// implements it: keep the watched roots in step with the sources, and get
// the start-up refresh out of the way of a job the user started.
class LibrarySync
{
public:
    virtual ~LibrarySync() = default;

    virtual void startWatching (const juce::File& root) = 0;   // message thread
    virtual void stopWatching (const juce::File& root) = 0;    // message thread
    virtual void startAutoSync() = 0;                          // message thread
    virtual void stopStartupRefresh() = 0;                     // any thread
};

} // namespace vexa
