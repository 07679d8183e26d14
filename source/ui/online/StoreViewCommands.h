#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

class AppActions;

// The store views' one door into the instance's pack operations: choosing
// and closing a pack, its two downloads, the download-folder menu and the
// fetch of missing pack data. Every store view calls these and nothing else
// of the product actions, so their wiring lives in one place. Message thread.
class StoreViewCommands
{
public:
    static void showProductInfo (AppActions& actions, juce::int64 productId);
    static void hideProductInfo (AppActions& actions);
    static void downloadAllSamples (AppActions& actions, juce::int64 productId);
    static void downloadSamplePackZip (AppActions& actions, juce::int64 productId);
    static void chooseDownloadFolder (AppActions& actions);
    static void fetchMissingProductData (AppActions& actions);
    // After a products reply: the analysis status, tag counts and the
    // instance's search from the top.
    static void productsArrived (AppActions& actions);

    // The store's web host name as the help texts name it.
    static juce::String storeHostName();
};

} // namespace vexa
