#pragma once

#include "controller/AppActions.h"
#include "controller/OnlineServices.h"
#include "engine/TonalithPluginProcessor.h"
#include "support/RecordingEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vexa::test
{

// Records what the controller asks of the online services.
class RecordingOnlineServices : public OnlineServices
{
public:
    void logEvent (int eventType, const juce::var& data) override
    {
        events.push_back (eventType);
        eventData.push_back (data);
    }

    void restoreSession() override { ++sessionsRestored; }
    void shutdownDownloads() override { ++downloadShutdowns; }
    void setAnalyticsEnabled (bool enabled) override { analyticsChoices.push_back (enabled); }

    void setUsageFigures (const juce::String& format, int totalSamples, int sources, int purchases) override
    {
        usageFigures = { format, juce::String (totalSamples), juce::String (sources), juce::String (purchases) };
    }

    StorePacks getStorePacks() override { return storePacks; }

    int countEvents (int type) const { return (int) std::count (events.begin(), events.end(), type); }

    std::vector<int> events;
    std::vector<juce::var> eventData;
    int sessionsRestored = 0;
    int downloadShutdowns = 0;
    std::vector<bool> analyticsChoices;
    juce::StringArray usageFigures;
    // What an instance's store actions use; none unless a test gives them.
    StorePacks storePacks;
};

// A processor with the real controller; the editor, when asked for, is a RecordingEditor.
inline std::unique_ptr<TonalithPluginProcessor> makeProcessor (OnlineServices* online = nullptr)
{
    return std::make_unique<TonalithPluginProcessor> (
        [online] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (online); },
        [] (TonalithPluginProcessor& p) { return new RecordingEditor (p); });
}

inline AppActions& controllerOf (TonalithPluginProcessor& processor)
{
    return *dynamic_cast<AppActions*> (processor.getController());
}

} // namespace vexa::test
