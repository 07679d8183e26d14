#pragma once

#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>

namespace vexa::test
{

// Counts the change messages of one broadcaster while it lives. Message
// thread.
class ChangeCounter : public juce::ChangeListener
{
public:
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        ++count;
    }

    // The number of callbacks after every pending message was delivered.
    int settle()
    {
        flushMessages();
        return count;
    }

    // Runs the message loop until at least this many callbacks have arrived.
    bool waitFor (int atLeast, int timeoutMs = generousWaitMs)
    {
        return runMessageLoopUntil ([this, atLeast] { return count >= atLeast; }, timeoutMs);
    }

    void reset() { count = 0; }

    int count = 0;
    bool allOnMessageThread = true;

private:
    juce::ChangeBroadcaster& broadcaster;

    JUCE_DECLARE_NON_COPYABLE (ChangeCounter)
};

} // namespace vexa::test
