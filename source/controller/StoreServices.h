#pragma once

#include "controller/AppActionsInstances.h"
#include "controller/OnlineServices.h"
#include "database/LocalDataService.h"
#include "online/AppAnalytics.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductDownloadService.h"
#include "online/ProductLists.h"
#include "online/StoreAccount.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"
#include "state/SettingsState.h"
#include "state/SharedUserAccountState.h"

namespace vexa
{

// The online services as the controller asks for them: the store account,
// the usage events and the download scheduler. One per process, held through
// juce::SharedResourcePointer by every instance's controller. Message thread
// unless said otherwise.
class StoreServices : public OnlineServices,
                      private StorePacksListener,
                      private juce::ChangeListener
{
public:
    StoreServices();
    ~StoreServices() override;

    // Any thread.
    void logEvent (int eventType, const juce::var& data) override;
    void restoreSession() override;
    void shutdownDownloads() override;
    void setCurrentTrackBpm (double bpm) override;
    void setAnalyticsEnabled (bool enabled) override;
    void setUsageFigures (const juce::String& pluginFormat, int totalSamples, int sources, int purchases) override;
    StorePacks getStorePacks() override { return { downloads.get(), packSources.get(), productLists.get() }; }

    StoreAccount& getAccount() noexcept { return *account; }
    AppAnalytics& getAnalytics() noexcept { return *analytics; }
    ProductDownloadService& getDownloads() noexcept { return *downloads; }
    // The products whose pack data is known, and the builder of pack sources.
    ProductLists& getProductLists() noexcept { return *productLists; }
    PackSourceBuilder& getPackSources() noexcept { return *packSources; }

private:
    // Store packs entered or left the results: every instance searches again.
    void storePacksChanged() override;
    // The settings changed: the scheduler follows the download folder.
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::SharedResourcePointer<StoreAccount> account;
    juce::SharedResourcePointer<AppAnalytics> analytics;
    juce::SharedResourcePointer<AppActionsInstances> instances;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<LocalDataService> data;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<SharedUserAccountState> accountState;
    // After what it is given, so it goes first.
    std::unique_ptr<ProductDownloadService> downloads;
    std::unique_ptr<ProductLists> productLists;
    std::unique_ptr<PackSourceBuilder> packSources;

    JUCE_DECLARE_NON_COPYABLE (StoreServices)
};

} // namespace vexa
