#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Where the library jobs send their usage events; the online services
// implement it. Any thread.
class UsageEvents
{
public:
    virtual ~UsageEvents() = default;
    virtual void logEvent (int type, const juce::var& data) = 0;

    static constexpr int taggingRunEvent = 2;
    static constexpr int removeLibraryEvent = 3;
};

} // namespace vexa
