/*
 * Drops an empty callable, since calling an empty std::function throws, then calls it in place or
 * queues it.
 */
#include "platform/runOnMessageThread.h"

#include <juce_events/juce_events.h>

namespace vexa
{

void runOnMessageThread (std::function<void()> callable)
{
    if (callable == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
        callable();
    else
        juce::MessageManager::callAsync (std::move (callable));
}

} // namespace vexa
