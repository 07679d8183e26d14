/*
 * Runs the store-pack actions of one plug-in instance. A download request first passes the
 * download-folder check, then a start method logs an event, hands the work to the scheduler and
 * has the downloads window opened. The scheduler answers with change messages, on which finished
 * work is committed and the waiting samples are fed on. Other methods set the pack information and
 * its filter, or move account data in and out of the plug-in state. They share the services, whose
 * store pointers can be null, and a flag that tells late callbacks whether this object still
 * exists.
 */
#include "controller/ProductActions.h"

#include "controller/CurrentDownloadsDocumentWindow.h"
#include "controller/DownloadLocation.h"
#include "controller/EditorServices.h"
#include "controller/EditorWindows.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductDownloadService.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "platform/ThreadWithModal.h"
#include "state/AudioLibraryItem.h"
#include "state/FileSource.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/SharedUserAccountState.h"
#include "state/UserAccountState.h"
#include "state/VexaModel.h"

namespace vexa
{

// Listening starts only when there is a scheduler, and the destructor uses the same copied pointer
// to stop it, so the scheduler has to outlive this object.
ProductActions::ProductActions (Controller& c, Services s)
    : controller (c),
      services (s)
{
    if (services.store.downloads != nullptr)
        services.store.downloads->addChangeListener (this);
}

// The flag is cleared first: a callback still waiting in the download-location guard holds its own
// share of it and can read it after this object has gone. The window goes before the view, because
// it shows the view without owning it.
ProductActions::~ProductActions()
{
    *alive = false;
    downloadsWindow.reset();
    downloadsView.reset();

    if (services.store.downloads != nullptr)
        services.store.downloads->removeChangeListener (this);
}

void ProductActions::log (const juce::String& text)
{
    services.log.log (text);
}

void ProductActions::logEvent (int type, juce::int64 productId, const juce::String& contentId)
{
    if (services.online == nullptr)
        return;

    // The event carries the product id as text, and a content id only when one was given; an empty
    // one leaves the property out altogether.
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty ("packId", juce::String (productId));
    if (contentId.isNotEmpty())
        data->setProperty ("contentId", contentId);
    // The var takes over the released object by reference counting, so nothing here has to delete
    // it.
    services.online->logEvent (type, juce::var (data.release()));
}

//==============================================================================
void ProductActions::downloadSamplePackZip (juce::int64 productId)
{
    log ("ProductActions::downloadSamplePackZip productId: " + juce::String (productId));
    // The callback may run after a question to the user, when this object could already be
    // destroyed. It therefore captures a copy of the shared flag and tests it before using
    // anything reached through this.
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
                                                  // A null result means the list no longer holds the
                                                  // file, and the request then ends without a
                                                  // download. Otherwise the item also becomes the
                                                  // selected one.
                                                  if (auto again = controller.selectCachedItem (fileId))
                                                      startItemDownload (again); });
}

// Looks the product up by id among the account's products and queues each of its archive links. A
// product with three links gives three scheduler calls, but one logged event and one request for
// the window.
void ProductActions::startPackZipDownload (juce::int64 productId)
{
    if (services.store.downloads == nullptr)
        return;

    for (const auto& product : services.account.getProducts())
    {
        if (product == nullptr || product->id != productId)
            continue;

        logEvent (downloadZipEvent, productId);
        for (const auto& link : product->archiveLinks)
            services.store.downloads->downloadPackZip (productId, link);
        controller.showDownloadsWindow();
        // Leaving at the first match means the message below is written only when no product had
        // the id.
        return;
    }

    log ("ProductActions::downloadSamplePackZip unknown product " + juce::String (productId));
}

// The id goes to the scheduler as it is, without the look-up in the account's products that the
// zip download makes.
void ProductActions::startAllSamplesDownload (juce::int64 productId)
{
    if (services.store.downloads == nullptr)
        return;

    logEvent (downloadAllEvent, productId);
    services.store.downloads->downloadAllSamples (productId);
    controller.showDownloadsWindow();
}

void ProductActions::startItemDownload (const ItemPtr& item)
{
    if (services.store.downloads == nullptr || item == nullptr)
        return;

    // The item knows only its source, and the event needs the product id behind it, so an unknown
    // source ends the request before anything is logged as a download or queued.
    const auto source = services.library.getSource (item->getSourceId());
    if (source == nullptr)
    {
        log ("ProductActions::downloadPackItem unknown library " + juce::String (item->getSourceId()));
        return;
    }

    logEvent (downloadSingleEvent, source->getProductId(), item->getDownloadUrl());
    services.store.downloads->downloadSample (item, -1);
    controller.showDownloadsWindow();
}

// One message may stand for several changes, since the framework merges pending ones, so each call
// commits whatever has finished rather than one particular task. The waiting samples are fed last,
// after the finished work has been taken in.
void ProductActions::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* downloads = services.store.downloads;

    if (downloads == nullptr || source != downloads)
        return;

    downloads->commitCompletedDownloads();
    // Only committed extractions run the search again, and the false keeps the cursor's row
    // instead of jumping to the top.
    if (downloads->commitFinishedExtractions())
        controller.rerunProductSearch (false);
    controller.feedDownloadAllQueue();
}

//==============================================================================
void ProductActions::fetchMissingProductData()
{
    auto* products = services.store.products;
    auto* packs = services.store.packs;

    if (products == nullptr || packs == nullptr)
        return;

    bool missing = false;
    // Goes through all products even after a missing one was found, because the pass also brings
    // the hidden and dataKnown flags of each up to date.
    for (const auto& product : services.account.getProducts())
    {
        if (product == nullptr)
            continue;
        product->hidden = products->isProductHidden (product->id);
        product->dataKnown = ! products->needsProductData (product->id);
        missing = missing || ! product->dataKnown;
    }

    if (! missing)
        return;

    // The call returns only when the job has ended, so the captured pointers stay in use no longer
    // than this method runs.
    const auto finished = controller.runProductJob (productDataTitle,
                                                    [this, products, packs] (ThreadWithModal& job)
                                                    {
                                                        log ("ProductActions:: downloading product data.");
                                                        // Keeps the products alive while the vector below
                                                        // holds bare pointers to them, so it has to last
                                                        // until the download call returns.
                                                        const auto list = services.account.getProducts();
                                                        std::vector<const Product*> needed;
                                                        for (const auto& product : list)
                                                            if (product != nullptr && products->needsProductData (product->id))
                                                                needed.push_back (product.get());
                                                        packs->downloadProductsData (needed, &job, 0.0, 1.0);
                                                    });

    // Stopped early: the packs added so far stay; the recount waits for the next fetch.
    if (finished)
        controller.productDataArrived();
}

//==============================================================================
void ProductActions::showProductInfo (juce::int64 productId)
{
    log ("AppActions::showProductInfo " + juce::String (productId));

    if (auto* layout = services.model.getLayoutState())
    {
        // Both values are set before the message goes out, so that a listener finds the flag and
        // the product id together.
        layout->showProductInfo = true;
        layout->selectedProductId = productId;
        layout->sendChangeMessage();
    }

    if (auto* filter = services.model.getLocationFilterState())
    {
        // The old filter is dropped even when the library has no source for this product; the
        // search below then runs without a location filter.
        filter->clearLocationFilter();

        if (const auto source = services.library.findSourceByProductId (productId))
            filter->selectPack (source->getId());
    }

    controller.rerunProductSearch (true);
}

// Clears the flag alone: the selected product id and the pack filter set by showProductInfo stay
// as they are.
void ProductActions::hideProductInfo()
{
    log ("AppActions::hideProductInfo");

    if (auto* layout = services.model.getLayoutState())
        layout->showProductInfo = false;
}

// Turns the source id into its product id and goes on through showProductInfo, so picking a pack
// also opens its information and searches from the top.
void ProductActions::filterByPack (int sourceId)
{
    log ("AppActions::filterByPack " + juce::String (sourceId));

    // A source that has gone has no product to show.
    if (const auto source = services.library.getSource (sourceId))
        showProductInfo (source->getProductId());
}

//==============================================================================
void ProductActions::restoreSession()
{
    if (services.online != nullptr)
        services.online->restoreSession();

    if (services.store.products != nullptr)
        services.store.products->load();
}

void ProductActions::refreshAllInstances()
{
    controller.refreshAllInstances();
}

//==============================================================================
void ProductActions::saveState (UserAccountState* state)
{
    // An open downloads window is reopened where it stands.
    if (auto* layout = controller.getLayoutState(); layout != nullptr && downloadsWindow != nullptr)
        layout->currentDownloadsWindowState = downloadsWindow->getWindowStateAsString();

    // Tested only here, so the window's place above is kept even when there is no account state to
    // fill.
    if (state == nullptr)
        return;

    bool remember = false;
    juce::String name, password;
    {
        // The three values are copied under one lock so that they belong together; the state is
        // written after the lock is released.
        const juce::ScopedLock guard (services.account.getLock());
        remember = services.account.getRememberMe();
        name = services.account.getUsername();
        password = services.account.getPassword();
    }

    // The password serves only as a condition: the name is written when a complete login is to be
    // remembered.
    if (remember && name.isNotEmpty() && password.isNotEmpty())
        state->username = name;

    // The password never goes into a host's project.
    state->password = juce::String();
    state->rememberMe = remember;
}

void ProductActions::loadState (UserAccountState* state)
{
    if (services.store.products != nullptr)
        services.store.products->load();

    if (state == nullptr)
        return;

    const juce::String name = state->username.get();
    // The stored name only fills an empty account name, so opening a project does not replace the
    // name already in use. The password and the remember flag are not read from the state.
    if (name.isNotEmpty() && services.account.getUsername().isEmpty())
        services.account.setUsername (name);
}

//==============================================================================
void ProductActions::togglePause()
{
    if (auto* downloads = services.store.downloads)
        downloads->togglePause();
}

void ProductActions::cancelExtraction()
{
    if (auto* downloads = services.store.downloads)
        downloads->cancelExtraction();
}

void ProductActions::cancelQueuedExtraction (const std::shared_ptr<CurrentTask>& task)
{
    if (auto* downloads = services.store.downloads)
        downloads->cancelQueuedExtraction (task);
}

void ProductActions::cancelZipDownload()
{
    if (auto* downloads = services.store.downloads)
        downloads->cancelZipDownload();
}

void ProductActions::cancelDownloadAllQueue()
{
    if (auto* downloads = services.store.downloads)
        downloads->cancelDownloadAllQueue();
}

void ProductActions::cancelDownload (const std::shared_ptr<CurrentTask>& task)
{
    if (auto* downloads = services.store.downloads)
        downloads->cancelDownload (task);
}

void ProductActions::cancelSampleDownload (const ItemPtr& item)
{
    if (auto* downloads = services.store.downloads)
        downloads->cancelSampleDownload (item);
}

void ProductActions::shutdownDownloads()
{
    if (auto* downloads = services.store.downloads)
        downloads->shutdown();
}

// With flip set, a false flag becomes true and the window is built; without flip the flag is
// applied as it stands, which rebuilds a window that is already open.
void ProductActions::toggleCurrentDownloadsWindow (bool flip)
{
    log ("AppActions::toggleCurrentDownloadsWindow");
    auto* layout = controller.getLayoutState();

    if (layout == nullptr)
        return;

    if (flip)
    {
        layout->showCurrentDownloadsWindow = ! layout->showCurrentDownloadsWindow.get();
        layout->sendChangeMessage();
    }

    if (! layout->showCurrentDownloadsWindow.get())
    {
        if (downloadsWindow != nullptr)
        {
            // The place has to be read before the reset, as it comes from the window itself.
            layout->currentDownloadsWindowState = downloadsWindow->getWindowStateAsString();
            downloadsWindow.reset();
        }

        return;
    }

    downloadsWindow.reset();
    downloadsWindow = std::make_unique<CurrentDownloadsDocumentWindow> (*this);

    auto* lent = controller.getEditorServices();
    auto* editor = lent != nullptr ? lent->editor : nullptr;

    // From here on the window object exists but is not visible, so a non-null window does not mean
    // that one is on screen.
    if (editor == nullptr)
        return;

    const auto usable = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    // This is the default place; a stored one replaces it further down.
    downloadsWindow->setBounds (CurrentDownloadsDocumentWindow::besideEditor (editor->getScreenBounds(), usable));

    // Made once and then reused: the view outlives each window that shows it.
    if (downloadsView == nullptr && lent->windows != nullptr && hasStore())
        downloadsView = lent->windows->createDownloadsView (*this);

    using Window = CurrentDownloadsDocumentWindow;

    // Sized before it becomes the content, because the window then takes its size from the view.
    if (downloadsView != nullptr)
        downloadsView->setBounds (0, 0, Window::width, Window::height);

    downloadsWindow->setResizable (true, false);
    // Equal smallest and largest widths leave only the height for the user to change.
    downloadsWindow->setResizeLimits (Window::width, Window::minHeight, Window::width, Window::maxHeight);
    // The native title bar before the content: the window then fits the
    // content exactly, with no frame of the framework's own around it.
    downloadsWindow->setUsingNativeTitleBar (true);

    if (downloadsView != nullptr)
        downloadsWindow->setContentNonOwned (downloadsView.get(), true);

    const auto state = layout->currentDownloadsWindowState.get();

    // Comes after the content was fitted, which would otherwise change a restored size.
    if (state.isNotEmpty())
        downloadsWindow->restorePlace (state);

    downloadsWindow->setVisible (true);
    downloadsWindow->setAlwaysOnTop (true);
    // Last, so that the editor gets the keyboard focus back after the new window was shown.
    editor->toFront (true);
}

} // namespace vexa
