#pragma once

#include "state/AnalysisResultListener.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace vexa
{

// Hands analysis results to their listeners on the message thread, the
// listener added last first. Listeners are added and removed on the message
// thread (or under its lock); posting works from any thread.
class AnalysisResultBroadcaster
{
public:
    AnalysisResultBroadcaster();
    virtual ~AnalysisResultBroadcaster();

    // A null listener is ignored; a listener is registered once only.
    void addListener (AnalysisResultListener* listener);
    void removeListener (AnalysisResultListener* listener);
    int getNumListeners() const;

    // Queues the result for delivery on the message thread; dropped while
    // nobody listens.
    void post (const AnalysisResult& result);

    // Calls every listener at once, on the caller's thread.
    void sendNow (const AnalysisResult& result);

private:
    class AnalysisResultBroadcasterCallback : public juce::AsyncUpdater
    {
    public:
        explicit AnalysisResultBroadcasterCallback (AnalysisResultBroadcaster& o) : owner (o) {}
        void handleAsyncUpdate() override { owner.deliverPending(); }

    private:
        AnalysisResultBroadcaster& owner;
    };

    void deliverPending();
    void callListeners (const AnalysisResult& result);

    mutable juce::CriticalSection listenerLock;
    juce::Array<AnalysisResultListener*> listeners;
    juce::CriticalSection pendingLock;
    std::vector<AnalysisResult> pending;
    AnalysisResultBroadcasterCallback callback { *this };

    JUCE_DECLARE_NON_COPYABLE (AnalysisResultBroadcaster)
};

} // namespace vexa
