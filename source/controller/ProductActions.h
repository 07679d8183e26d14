#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class DownloadLocation;
class LibraryState;
class MainLog;
class OnlineServices;
class PackSourceBuilder;
class ProductDownloadService;
class ProductLists;
class SharedUserAccountState;
class ThreadWithModal;
class UserAccountState;

// An instance's actions on purchased store packs: the three downloads (each
// through the download-folder guard), the commits on every change message of
// the download scheduler, the fetch of missing pack data and the account part
// of the plug-in state. Message thread, except the product-data job's body.
class ProductActions : private juce::ChangeListener
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    // What the actions need of their instance's controller.
    class Controller
    {
    public:
        virtual ~Controller() = default;
        // The instance's search runs again, keeping its text and cursor.
        virtual void rerunProductSearch() = 0;
        // The list's cached item of the file, selected with its settings
        // applied; null when the list no longer holds it.
        virtual ItemPtr selectCachedItem (int fileId) = 0;
        // Runs a modal job with a progress bar and no Cancel to its end.
        virtual void runProductJob (const juce::String& title, std::function<void (ThreadWithModal&)> body) = 0;
        // After the pack data arrived: total count, tag counts, user count,
        // analysis, and every instance's search.
        virtual void productDataArrived() = 0;
        // Opens the downloads window unless it is open.
        virtual void showDownloadsWindow() = 0;
        // Hands the next waiting samples of a download-all to the scheduler
        // with this instance's item look-up (processDownloadingAllSamples).
        virtual void feedDownloadAllQueue() = 0;
    };

    struct Services
    {
        ProductDownloadService& downloads;
        PackSourceBuilder& packs;
        ProductLists& products;
        SharedUserAccountState& account;
        LibraryState& library;
        DownloadLocation& location;
        OnlineServices* online;
        MainLog& log;
    };

    ProductActions (Controller& controller, Services services);
    ~ProductActions() override;

    void downloadSamplePackZip (juce::int64 productId);
    void downloadAllSamples (juce::int64 productId);
    void downloadPackItem (const ItemPtr& item);
    void startPackZipDownload (juce::int64 productId);
    void startAllSamplesDownload (juce::int64 productId);
    void startItemDownload (const ItemPtr& item);

    void fetchMissingProductData();

    // The account part of the plug-in state: the user name when remembered,
    // never the password.
    void saveState (UserAccountState* state);
    void loadState (UserAccountState* state);

    static constexpr int downloadSingleEvent = 8;
    static constexpr int downloadAllEvent = 9;
    static constexpr int downloadZipEvent = 10;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void logEvent (int type, juce::int64 productId, const juce::String& contentId = {});
    void log (const juce::String& text);

    Controller& controller;
    Services services;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ProductActions)
};

} // namespace vexa
