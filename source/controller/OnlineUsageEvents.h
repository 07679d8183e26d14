#pragma once

#include "controller/OnlineServices.h"
#include "indexing/UsageEvents.h"

namespace vexa
{

// Hands the library jobs' usage events to the online services; silent
// without them.
class OnlineUsageEvents : public UsageEvents
{
public:
    explicit OnlineUsageEvents (OnlineServices* onlineToUse) : online (onlineToUse) {}

    void logEvent (int type, const juce::var& data) override
    {
        if (online != nullptr)
            online->logEvent (type, data);
    }

private:
    OnlineServices* const online;
};

} // namespace vexa
