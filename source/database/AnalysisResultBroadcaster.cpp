/*
 * Posted results gather in a queue that one asynchronous update empties, while sendNow skips the
 * queue; both paths end in callListeners. The listener array and the queue have a lock each, and
 * neither is held here while a listener runs, so a callback may itself post, add or remove.
 */
#include "database/AnalysisResultBroadcaster.h"

namespace vexa
{

AnalysisResultBroadcaster::AnalysisResultBroadcaster() = default;

AnalysisResultBroadcaster::~AnalysisResultBroadcaster()
{
    // The callback refers back to this object, so an update still waiting is cancelled; results
    // left in the queue go undelivered.
    callback.cancelPendingUpdate();
}

void AnalysisResultBroadcaster::addListener (AnalysisResultListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void AnalysisResultBroadcaster::removeListener (AnalysisResultListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeFirstMatchingValue (listener);
}

int AnalysisResultBroadcaster::getNumListeners() const
{
    const juce::ScopedLock sl (listenerLock);
    return listeners.size();
}

void AnalysisResultBroadcaster::post (const AnalysisResult& result)
{
    if (getNumListeners() == 0)
        return;

    {
        const juce::ScopedLock sl (pendingLock);
        pending.push_back (result);
    }

    callback.triggerAsyncUpdate();
}

void AnalysisResultBroadcaster::sendNow (const AnalysisResult& result)
{
    callListeners (result);
}

void AnalysisResultBroadcaster::deliverPending()
{
    std::vector<AnalysisResult> toDeliver;

    {
        const juce::ScopedLock sl (pendingLock);
        // Posts that arrive during delivery land in the emptied queue and trigger another update.
        toDeliver.swap (pending);
    }

    for (const auto& result : toDeliver)
        callListeners (result);
}

void AnalysisResultBroadcaster::callListeners (const AnalysisResult& result)
{
    // Walks down from the newest listener; re-reading the size after each call
    // lets a listener remove itself (or another) safely.
    for (int i = getNumListeners(); --i >= 0;)
    {
        AnalysisResultListener* listener = nullptr;

        {
            const juce::ScopedLock sl (listenerLock);

            // With i at 2, a callback that leaves one listener makes the next i 1, which is
            // brought down to 0; an empty array gives -1 and ends the walk.
            if (i >= listeners.size())
                i = listeners.size() - 1;

            if (i < 0)
                break;

            listener = listeners.getUnchecked (i);
        }

        listener->analysisResultReceived (result);
    }
}

} // namespace vexa
