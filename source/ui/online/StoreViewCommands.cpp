/*
 * Passes each pack operation on to the given AppActions and keeps no state of its own. Two methods
 * do more: productsArrived brings the views up to date after a reply, and storeHostName derives a
 * display name from the settings.
 */
#include "ui/online/StoreViewCommands.h"

#include "controller/AppActions.h"
#include "controller/SharedLifecycle.h"
#include "online/OnlineSettings.h"

namespace vexa
{

void StoreViewCommands::showProductInfo (AppActions& actions, juce::int64 productId)
{
    actions.showProductInfo (productId);
}

void StoreViewCommands::hideProductInfo (AppActions& actions)
{
    actions.hideProductInfo();
}

void StoreViewCommands::downloadAllSamples (AppActions& actions, juce::int64 productId)
{
    actions.downloadAllSamples (productId);
}

void StoreViewCommands::downloadSamplePackZip (AppActions& actions, juce::int64 productId)
{
    actions.downloadSamplePackZip (productId);
}

void StoreViewCommands::chooseDownloadFolder (AppActions& actions)
{
    actions.chooseFolderForVEXAContent (true);
}

void StoreViewCommands::fetchMissingProductData (AppActions& actions)
{
    actions.fetchMissingProductData();
}

void StoreViewCommands::productsArrived (AppActions& actions)
{
    // The shared pointer joins the one SharedLifecycle object and holds it until this method
    // returns, so its analyser stays valid throughout.
    juce::SharedResourcePointer<SharedLifecycle> lifecycle;
    lifecycle->analyser.updateAnalysisStatus();
    actions.getLibraryActions().refreshTagCounts();
    actions.rerunSearch (true);
}

juce::String StoreViewCommands::storeHostName()
{
    const auto host = OnlineSettings::get (OnlineSettings::Key::storeHost);
    const auto name = juce::URL (host).getDomain();
    // Falls back to the setting as written when no domain can be read from it.
    return name.isNotEmpty() ? name : host;
}

} // namespace vexa
