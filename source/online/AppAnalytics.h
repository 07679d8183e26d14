#pragma once

#include "online/AnalyticsDestination.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <future>
#include <memory>

namespace vexa
{

// The process's usage events. Events wait in a queue until the user's choice
// is known, are sent when it is "yes" and dropped when it is "no"; the
// start-up event waits until the country and city are known. The user's name
// or e-mail never leaves the machine: "user" is taken out of every event.
// Held through juce::SharedResourcePointer. logEvent: any thread; the rest:
// the message thread. Queue and flags are guarded by one lock.
class AppAnalytics : private juce::Timer
{
public:
    AppAnalytics();
    explicit AppAnalytics (int destinationPeriodMs);
    ~AppAnalytics() override;

    enum EventType
    {
        startupEvent = 0,
        shutdownEvent,
        addLibraryEvent,
        removeLibraryEvent,
        upgradeDownloadedEvent,
        upgradeInstalledEvent,
        loginEvent,
        logoutEvent,
        downloadSingleEvent,
        downloadAllEvent,
        downloadZipEvent,
        addCustomTagEvent
    };

    void setPluginFormat (const juce::String& format);
    void setTotalSampleLibraryCount (int count);
    void setSourceCounts (int sources, int purchases);
    void setCurrentTrackBPM (double bpm);

    void setEnabled (bool enabled);
    void logEvent (int type, const juce::var& data);

    bool isGeoKnown() const;
    juce::String getCountry() const;
    juce::String getCity() const;
    size_t getQueuedCount() const;
    // Tests: the destination while analytics is on, else null.
    AnalyticsDestination* getDestination() const;

    // The user id every event carries: a hash of the machine's identifiers.
    static juce::String makeUserId();
    // The local time with a literal Z, as the intake expects it.
    static juce::String makeTimeStamp (const juce::Time& time);
    static juce::String getEventTypeName (int type);

    static constexpr const char* version = JucePlugin_VersionString; // set by the build
    static constexpr const char* geoCacheFileName = "geo.cache";
    static constexpr juce::int64 geoCacheLifetimeMs = 14LL * 24 * 60 * 60 * 1000;
    static constexpr int geoWaitMs = 500;
    static constexpr size_t maxQueuedEvents = 256;

private:
    struct Queued
    {
        int type;
        juce::var data;
    };

    // Shared with the one-off look-up thread, which may outlive this object.
    struct Geo
    {
        juce::CriticalSection lock;
        juce::String country;
        juce::String city;
        bool known = false;
    };

    void timerCallback() override;
    void createDestination();
    void loadGeoLocation();
    static void lookupGeoLocation (std::shared_ptr<Geo> geo);
    static bool readGeoReply (const juce::String& text, juce::String& country, juce::String& city);
    void addAppInfo (juce::DynamicObject& data) const;
    void queue (int type, const juce::var& data);

    const int destinationPeriodMs;
    mutable juce::CriticalSection lock;
    juce::String pluginFormat;
    double currentTrackBPM = 0.0;
    int totalSampleLibraryCount = 0;
    int sourcesCount = 0;
    int purchasesCount = 0;
    bool enabled = false;
    bool optInKnown = false;
    bool droppedLogged = false;
    std::deque<Queued> queued;
    std::shared_ptr<Geo> geo = std::make_shared<Geo>();
    juce::String userId;
    // The device's id takes child processes to read: made on a thread of its
    // own from construction on, taken when the first destination is made.
    std::future<juce::String> deviceUserId;
    std::unique_ptr<AnalyticsDestination> destination;

    juce::SharedResourcePointer<MainLog> log;

    JUCE_DECLARE_NON_COPYABLE (AppAnalytics)
};

} // namespace vexa
