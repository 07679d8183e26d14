#pragma once

#include "platform/MainLog.h"
#include "state/SharedUserAccountState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>

namespace vexa
{

// Sends usage events, one per request, to the analytics host on its own
// thread ("AnalyticsThread"), oldest first. A failed event stays first and is
// tried again after a period that doubles with each failure, up to a cap, and
// returns to the initial period after a success. The queue is bounded: while
// the host refuses, the newest events beyond the bound are dropped. Nothing
// is saved at shut-down. Any thread.
class AnalyticsDestination : private juce::Thread
{
public:
    struct Event
    {
        juce::String userId;
        juce::StringPairArray parameters;
    };

    AnalyticsDestination (const juce::String& sessionIdToUse, int initialPeriodMsToUse = defaultInitialPeriodMs);
    ~AnalyticsDestination() override;

    void logEvent (const Event& event);

    // Inactive: nothing is sent and the period grows as after a failure.
    void setActive (bool isActive);
    // Ends the request in flight; nothing is sent until resumeLogging.
    void stopLoggingEvents();
    void resumeLogging();

    int getCurrentPeriodMs() const noexcept { return currentPeriodMs.load(); }
    size_t getQueuedCount() const;
    const juce::String& getSessionId() const noexcept { return sessionId; }

    // The form body of one event: the ids and the login flag as they are,
    // then each parameter in order with its value escaped.
    static juce::String makeBody (const Event& event, const juce::String& sessionId, bool loggedIn);

    static constexpr int defaultInitialPeriodMs = 1000;
    static constexpr int maxPeriodMs = 10 * 60 * 1000;
    static constexpr size_t maxQueuedEvents = 256;
    static constexpr const char* endpointPath = "/api/analytics";
    // A request in flight is cancelled first, so the thread ends well within it.
    static constexpr int stopTimeoutMs = 10000;

private:
    void run() override;
    bool send (const Event& event);
    void failed();
    void waitPeriod();

    const juce::String sessionId;
    const int initialPeriodMs;
    std::atomic<int> currentPeriodMs;
    std::atomic<bool> active { false };
    // Set by the destructor: what is queued goes at once, until a send fails.
    std::atomic<bool> closing { false }, failedWhileClosing { false };

    juce::CriticalSection lock; // stop, stream, queue
    bool stop = false;
    bool droppedLogged = false;
    std::unique_ptr<juce::WebInputStream> stream;
    std::deque<Event> queue;
    juce::WaitableEvent queued;

    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SharedUserAccountState> account;

    JUCE_DECLARE_NON_COPYABLE (AnalyticsDestination)
};

} // namespace vexa
