/*
 * Wires the process-wide online services together and passes their notices on to the plug-in
 * instances. The constructor builds the download service, the product lists and the pack source
 * builder, gives them hosts and folders from the settings, and then registers with the settings
 * and the store account. Later setting changes reach the downloads and the pack sources, while
 * pack changes make the instances search again. The destructor undoes the registrations and frees
 * the builder before the objects it refers to.
 */
#include "controller/StoreServices.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "online/OnlineSettings.h"
#include "state/SampleListModel.h"

namespace vexa
{

namespace
{
    // A blank or relative path gives an empty File, as juce::File expects an absolute path.
    juce::File folderOf (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
} // namespace

StoreServices::StoreServices()
    : downloads (std::make_unique<ProductDownloadService> (ProductDownloadService::Services { *library, *data, *log }))
{
    // Every instance keeps its own copy of a sample: each hears of its download.
    downloads->setItemNotices ([this] (int fileId, const ProductDownloadService::ItemChange& change)
                               { instances->callOnAll ([fileId, &change] (AppActions* actions)
                                                       {
                                                             // An instance that has not cached this sample has
                                                             // nothing to update and is passed over.
                                                             if (auto item = actions->getSampleList().getCachedItem (fileId))
                                                             {
                                                                 change (*item);
                                                                 item->sendChangeMessage();
                                                             } }); });
    // Trimming first leaves exactly one slash at the end: "host" and "host//" both become "host/".
    downloads->setArchiveBaseUrl (OnlineSettings::get (OnlineSettings::Key::objectStoreHost).trimCharactersAtEnd ("/") + "/");
    downloads->setContentDownloadFolder (folderOf (settings->contentDownloadPath.get()));

    productLists = std::make_unique<ProductLists> (data->appMeta());
    // productLists must exist by now, because the builder is given a reference to it.
    packSources = std::make_unique<PackSourceBuilder> (PackSourceBuilder::Services { *library, *data, *productLists, *log });
    packSources->setApiHost (OnlineSettings::get (OnlineSettings::Key::storeApiHost).trimCharactersAtEnd ("/"));
    packSources->setContentDownloadFolder (folderOf (settings->contentDownloadPath.get()));
    packSources->setUserNameSource ([this]
                                    {
                                        // The name is read under the account state's own lock,
                                        // held until the return value has been made.
                                        const juce::ScopedLock guard (accountState->getLock());
                                        return accountState->getUsername(); });
    settings->addChangeListener (this);

    account->setStorePacksListener (this);
    account->setUsageEventSink ([this] (int type, const juce::var& data)
                                { logEvent (type, data); });
}

StoreServices::~StoreServices()
{
    // Comes first, because changeListenerCallback uses downloads and packSources, which are freed
    // next.
    settings->removeChangeListener (this);
    packSources.reset();
    productLists.reset();
    downloads.reset();
    // The sink captures this, so it must be emptied before the object goes.
    account->setUsageEventSink ({});
    account->setStorePacksListener (nullptr);
}

void StoreServices::logEvent (int eventType, const juce::var& data)
{
    analytics->logEvent (eventType, data);
}

void StoreServices::shutdownDownloads()
{
    downloads->shutdown();
}

void StoreServices::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Runs on each settings change, whichever setting it was, so the same folder may be set again.
    downloads->setContentDownloadFolder (folderOf (settings->contentDownloadPath.get()));
    packSources->setContentDownloadFolder (folderOf (settings->contentDownloadPath.get()));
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
    // The counts are refreshed through the editor instance alone, whereas the search below runs
    // again in every instance.
    instances->callOnEditorInstance ([] (AppActions* actions)
                                     { actions->getLibraryActions().refreshTagCounts(); });
    instances->callOnAll ([] (AppActions* actions)
                          { actions->rerunSearch (true); });
}

} // namespace vexa
