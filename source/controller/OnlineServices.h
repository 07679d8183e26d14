#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

class PackSourceBuilder;
class ProductDownloadService;
class ProductLists;

// What the controller needs of the maker's online services (usage events,
// the remembered account, the download scheduler), which implement this.
class OnlineServices
{
public:
    virtual ~OnlineServices() = default;

    // The process's store-pack services; all null where there are none.
    struct StorePacks
    {
        ProductDownloadService* downloads = nullptr;
        PackSourceBuilder* packs = nullptr;
        ProductLists* products = nullptr;
    };

    // Queues one usage event; dropped unless the user allowed them.
    virtual void logEvent (int eventType, const juce::var& data) = 0;
    // Restores the remembered account.
    virtual void restoreSession() = 0;
    // Stops the download scheduler; the last instance of the process calls it.
    virtual void shutdownDownloads() = 0;
    // Looks for a newer version; interactive shows the answer to the user.
    virtual void checkForUpdates (bool interactive) { juce::ignoreUnused (interactive); }
    // The tempo usage events report.
    virtual void setCurrentTrackBpm (double bpm) { juce::ignoreUnused (bpm); }
    virtual void setAnalyticsEnabled (bool enabled) { juce::ignoreUnused (enabled); }
    // What the usage events describe, set once the library data is loaded.
    virtual void setUsageFigures (const juce::String& pluginFormat, int totalSamples, int sources, int purchases)
    {
        juce::ignoreUnused (pluginFormat, totalSamples, sources, purchases);
    }
    virtual StorePacks getStorePacks() { return {}; }
};

} // namespace vexa
