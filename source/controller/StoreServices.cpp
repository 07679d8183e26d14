#include "controller/StoreServices.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"

namespace vexa
{

StoreServices::StoreServices()
{
    account->setStorePacksListener (this);
    account->setUsageEventSink ([this] (int type, const juce::var& data)
                                { logEvent (type, data); });
}

StoreServices::~StoreServices()
{
    account->setUsageEventSink ({});
    account->setStorePacksListener (nullptr);
}

void StoreServices::logEvent (int eventType, const juce::var& data)
{
    analytics->logEvent (eventType, data);
}

void StoreServices::restoreSession()
{
    account->restoreSession();
}

void StoreServices::setCurrentTrackBpm (double bpm)
{
    analytics->setCurrentTrackBPM (bpm);
}

void StoreServices::setAnalyticsEnabled (bool enabled)
{
    analytics->setEnabled (enabled);
}

void StoreServices::setUsageFigures (const juce::String& pluginFormat, int totalSamples, int sources, int purchases)
{
    analytics->setPluginFormat (pluginFormat);
    analytics->setTotalSampleLibraryCount (totalSamples);
    analytics->setSourceCounts (sources, purchases);
}

void StoreServices::storePacksChanged()
{
    instances->callOnEditorInstance ([] (AppActions* actions)
                                     { actions->getLibraryActions().refreshTagCounts(); });
    instances->callOnAll ([] (AppActions* actions)
                          { actions->rerunSearch (true); });
}

} // namespace vexa
