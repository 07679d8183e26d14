#pragma once

#include "controller/AppActionsInstances.h"
#include "controller/OnlineServices.h"
#include "online/AppAnalytics.h"
#include "online/StoreAccount.h"

namespace vexa
{

// The online services as the controller asks for them: the store account
// and the usage events. One per process, held through
// juce::SharedResourcePointer by every instance's controller. Message thread
// unless said otherwise.
class StoreServices : public OnlineServices,
                      private StorePacksListener
{
public:
    StoreServices();
    ~StoreServices() override;

    // Any thread.
    void logEvent (int eventType, const juce::var& data) override;
    void restoreSession() override;
    // No download runs yet.
    void shutdownDownloads() override {}
    void setCurrentTrackBpm (double bpm) override;
    void setAnalyticsEnabled (bool enabled) override;
    void setUsageFigures (const juce::String& pluginFormat, int totalSamples, int sources, int purchases) override;

    StoreAccount& getAccount() noexcept { return *account; }
    AppAnalytics& getAnalytics() noexcept { return *analytics; }

private:
    // Store packs entered or left the results: every instance searches again.
    void storePacksChanged() override;

    juce::SharedResourcePointer<StoreAccount> account;
    juce::SharedResourcePointer<AppAnalytics> analytics;
    juce::SharedResourcePointer<AppActionsInstances> instances;

    JUCE_DECLARE_NON_COPYABLE (StoreServices)
};

} // namespace vexa
