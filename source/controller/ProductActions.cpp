#include "controller/ProductActions.h"

#include "controller/DownloadLocation.h"
#include "controller/OnlineServices.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductDownloadService.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "platform/ThreadWithModal.h"
#include "state/AudioLibraryItem.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SharedUserAccountState.h"
#include "state/UserAccountState.h"

namespace vexa
{

ProductActions::ProductActions (Controller& c, Services s)
    : controller (c),
      services (s)
{
    services.downloads.addChangeListener (this);
}

ProductActions::~ProductActions()
{
    *alive = false;
    services.downloads.removeChangeListener (this);
}

void ProductActions::log (const juce::String& text)
{
    services.log.log (text);
}

void ProductActions::logEvent (int type, juce::int64 productId, const juce::String& contentId)
{
    if (services.online == nullptr)
        return;

    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("packId", juce::String (productId));
    if (contentId.isNotEmpty())
        data->setProperty ("contentId", contentId);
    services.online->logEvent (type, juce::var (data.release()));
}

void ProductActions::downloadSamplePackZip (juce::int64 productId)
{
    log ("ProductActions::downloadSamplePackZip productId: " + juce::String (productId));
    services.location.ensureDownloadLocation ([this, productId, alive = alive]
                                              {
                                                  if (*alive)
                                                      startPackZipDownload (productId); });
}

void ProductActions::downloadAllSamples (juce::int64 productId)
{
    log ("ProductActions::downloadAllSamples productId: " + juce::String (productId));
    services.location.ensureDownloadLocation ([this, productId, alive = alive]
                                              {
                                                  if (*alive)
                                                      startAllSamplesDownload (productId); });
}

void ProductActions::downloadPackItem (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    const auto fileId = item->getListId();
    log ("ProductActions::downloadPackItem id: " + juce::String (fileId));
    // The list may have been refilled meanwhile: take the item again by its id.
    services.location.ensureDownloadLocation ([this, fileId, alive = alive]
                                              {
                                                  if (! *alive)
                                                      return;
                                                  if (auto again = controller.selectCachedItem (fileId))
                                                      startItemDownload (again); });
}

void ProductActions::startPackZipDownload (juce::int64 productId)
{
    for (const auto& product : services.account.getProducts())
    {
        if (product == nullptr || product->id != productId)
            continue;

        logEvent (downloadZipEvent, productId);
        for (const auto& link : product->archiveLinks)
            services.downloads.downloadPackZip (productId, link);
        controller.showDownloadsWindow();
        return;
    }

    log ("ProductActions::downloadSamplePackZip unknown product " + juce::String (productId));
}

void ProductActions::startAllSamplesDownload (juce::int64 productId)
{
    logEvent (downloadAllEvent, productId);
    services.downloads.downloadAllSamples (productId);
    controller.showDownloadsWindow();
}

void ProductActions::startItemDownload (const ItemPtr& item)
{
    const auto source = services.library.getSource (item->getSourceId());
    if (source == nullptr)
    {
        log ("ProductActions::downloadPackItem unknown library " + juce::String (item->getSourceId()));
        return;
    }

    logEvent (downloadSingleEvent, source->getProductId(), item->getDownloadUrl());
    services.downloads.downloadSample (item, -1);
    controller.showDownloadsWindow();
}

void ProductActions::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &services.downloads)
        return;

    services.downloads.commitCompletedDownloads();
    if (services.downloads.commitFinishedExtractions())
        controller.rerunProductSearch();
    controller.feedDownloadAllQueue();
}

void ProductActions::fetchMissingProductData()
{
    bool missing = false;
    for (const auto& product : services.account.getProducts())
    {
        if (product == nullptr)
            continue;
        product->hidden = services.products.isProductHidden (product->id);
        product->dataKnown = ! services.products.needsProductData (product->id);
        missing = missing || ! product->dataKnown;
    }

    if (! missing)
        return;

    controller.runProductJob ("Downloading product meta-data",
                              [this] (ThreadWithModal& job)
                              {
                                  log ("ProductActions:: downloading product data.");
                                  const auto products = services.account.getProducts();
                                  const auto count = (double) products.size();

                                  for (size_t n = 0; n < products.size(); ++n)
                                  {
                                      if (job.threadShouldExit())
                                          return;

                                      const auto& product = products[n];
                                      if (product == nullptr || ! services.products.needsProductData (product->id))
                                          job.setProgress ((double) n / count);
                                      else
                                          services.packs.downloadProductData (*product, &job, (double) n / count, (double) (n + 1) / count);
                                  }
                              });
    controller.productDataArrived();
}

void ProductActions::saveState (UserAccountState* state)
{
    if (state == nullptr)
        return;

    bool remember = false;
    juce::String name, password;
    {
        const juce::ScopedLock guard (services.account.getLock());
        remember = services.account.getRememberMe();
        name = services.account.getUsername();
        password = services.account.getPassword();
    }

    if (remember && name.isNotEmpty() && password.isNotEmpty())
        state->username = name;

    // The password never goes into a host's project.
    state->password = juce::String();
    state->rememberMe = remember;
}

void ProductActions::loadState (UserAccountState* state)
{
    services.products.load();

    if (state == nullptr)
        return;

    const juce::String name = state->username.get();
    if (name.isNotEmpty() && services.account.getUsername().isEmpty())
        services.account.setUsername (name);
}

} // namespace vexa
