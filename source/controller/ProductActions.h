#pragma once

#include "controller/OnlineServices.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class CurrentDownloadsDocumentWindow;
class DownloadLocation;
struct EditorServices;
class LayoutState;
class LibraryState;
class MainLog;
class SharedUserAccountState;
class ThreadWithModal;
class UserAccountState;
class VexaModel;
struct CurrentTask;

// An instance's actions on purchased store packs: the three downloads (each
// through the download-folder guard), the commits on every change message of
// the download scheduler, the fetch of missing pack data, the pack
// information, the restored session and the account part of the plug-in
// state. Message thread, except the product-data job's body.
//
// The store's process-wide services may be absent (a process without the
// online services): the downloads and the fetch then do nothing, the pack
// information still works.
class ProductActions : private juce::ChangeListener
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;

    // What the actions need of their instance's controller.
    class Controller
    {
    public:
        virtual ~Controller() = default;
        // The instance's search runs again, keeping its text; from the top,
        // or keeping the cursor's row.
        virtual void rerunProductSearch (bool fromTop) = 0;
        // The list's cached item of the file, selected with its settings
        // applied; null when the list no longer holds it.
        virtual ItemPtr selectCachedItem (int fileId) = 0;
        // Runs a modal job with a progress bar and no Cancel to its end;
        // false when it was stopped before its end.
        virtual bool runProductJob (const juce::String& title, std::function<void (ThreadWithModal&)> body) = 0;
        // After the pack data arrived: total count, tag counts, user count,
        // analysis, and every instance's search.
        virtual void productDataArrived() = 0;
        // Opens the downloads window unless it is open.
        virtual void showDownloadsWindow() = 0;
        // Hands the next waiting samples of a download-all to the scheduler
        // with this instance's item look-up (processDownloadingAllSamples).
        virtual void feedDownloadAllQueue() = 0;
        // Every instance empties its item cache and searches again.
        virtual void refreshAllInstances() = 0;
        // The downloads window's: the instance's layout state, and what its
        // open editor lends (null without one).
        virtual LayoutState* getLayoutState() { return nullptr; }
        virtual EditorServices* getEditorServices() { return nullptr; }
    };

    struct Services
    {
        // Null members: the process has no store services.
        OnlineServices::StorePacks store;
        SharedUserAccountState& account;
        LibraryState& library;
        DownloadLocation& location;
        VexaModel& model;
        OnlineServices* online;
        MainLog& log;
    };

    ProductActions (Controller& controller, Services services);
    ~ProductActions() override;

    // Downloads: each returns at once; the download starts now, after the
    // first-time question, after the missing folder was located, or never.
    void downloadSamplePackZip (juce::int64 productId);
    void downloadAllSamples (juce::int64 productId);
    void downloadPackItem (const ItemPtr& item);
    void startPackZipDownload (juce::int64 productId);
    void startAllSamplesDownload (juce::int64 productId);
    void startItemDownload (const ItemPtr& item);

    void fetchMissingProductData();

    // The pack information panel and the pack filter.
    void showProductInfo (juce::int64 productId);
    void hideProductInfo();
    void filterByPack (int sourceId);

    // After start-up: the remembered login and the product sets.
    void restoreSession();
    void refreshAllInstances();

    // The account part of the plug-in state: the user name when remembered,
    // never the password.
    void saveState (UserAccountState* state);
    void loadState (UserAccountState* state);

    // The scheduler's controls, for the downloads window; nothing happens
    // without store services.
    void togglePause();
    void cancelExtraction();
    void cancelQueuedExtraction (const std::shared_ptr<CurrentTask>& task);
    void cancelZipDownload();
    void cancelDownloadAllQueue();
    void cancelDownload (const std::shared_ptr<CurrentTask>& task);
    void cancelSampleDownload (const ItemPtr& item);
    void shutdownDownloads();

    DownloadLocation& getDownloadLocation() noexcept { return services.location; }
    bool hasStore() const noexcept { return services.store.downloads != nullptr; }

    // Opens or closes the downloads window as the layout's flag says, after
    // inverting the flag when flip is set. Without an open editor the window
    // stays hidden; its view, made by the first editor that shows it, stays
    // with these actions.
    void toggleCurrentDownloadsWindow (bool flip);
    CurrentDownloadsDocumentWindow* getCurrentDownloadsWindow() const noexcept { return downloadsWindow.get(); }
    juce::Component* getCurrentDownloadsView() const noexcept { return downloadsView.get(); }
    // The scheduler, for the downloads window's view; only with store services.
    ProductDownloadService& getDownloads() noexcept { return *services.store.downloads; }

    static constexpr int downloadSingleEvent = 8;
    static constexpr int downloadAllEvent = 9;
    static constexpr int downloadZipEvent = 10;
    static constexpr const char* productDataTitle = "Downloading product meta-data";

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void logEvent (int type, juce::int64 productId, const juce::String& contentId = {});
    void log (const juce::String& text);

    Controller& controller;
    Services services;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    // The window shows the view without owning it, so it goes first.
    std::unique_ptr<juce::Component> downloadsView;
    std::unique_ptr<CurrentDownloadsDocumentWindow> downloadsWindow;

    JUCE_DECLARE_NON_COPYABLE (ProductActions)
};

} // namespace vexa
