#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vexa
{

// Calls a function on the message thread after a delay, in a later turn of
// the message loop than the one it comes due in. On Linux one turn takes every
// message waiting, and those posted while it runs: a timer that comes due
// during a long turn runs in that same turn, so the host (and the window)
// would get no turn between the work before and this. Message thread only.
class LaterLoopTurn : private juce::Timer
{
public:
    explicit LaterLoopTurn (std::function<void()> callback);
    ~LaterLoopTurn() override;

    // Replaces a call not yet made.
    void callAfter (int delayMs);
    void cancel();
    bool isPending() const noexcept { return pending; }

private:
    void timerCallback() override;
    void run();

    std::function<void()> callback;
    bool pending = false;
    int wakeFd = -1;
};

} // namespace vexa
