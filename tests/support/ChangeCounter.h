#pragma once

#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace vexa::test
{

// Delivers every message posted so far: messages arrive in posting order, so
// once a marker posted now has arrived, anything posted earlier has too.
inline bool flushMessages (int timeoutMs = 5000)
{
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    return runMessageLoopUntil ([arrived] { return arrived->load(); }, timeoutMs);
}

// Counts the change messages of one broadcaster while it lives.
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    // The number of callbacks after every pending message was delivered.
    int settle()
    {
        flushMessages();
        return count;
    }

    void reset() { count = 0; }

    int count = 0;

private:
    juce::ChangeBroadcaster& broadcaster;
};

} // namespace vexa::test
