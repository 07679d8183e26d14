#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// Hands on the window system's input that a round trip to the X server (the
// framework's mouse-position polls, made from its timers) has read off the
// connection into the client library's queue: the framework dispatches X
// input only when the connection is readable, so such a click, key or drop
// would otherwise wait for the next input to arrive. Nothing to do where the
// queue is empty or on other window systems. Message thread.
class QueuedWindowEvents : private juce::Timer
{
public:
    QueuedWindowEvents();
    ~QueuedWindowEvents() override;

    // Dispatches whatever input waits in the queue; true when there was some.
    static bool dispatchQueued();

    static constexpr int intervalMs = 10;

private:
    void timerCallback() override;
};

} // namespace vexa
