#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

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

    // The loop's descriptor and who it wakes. The loop copies the callbacks
    // due in one pass before it makes them, so one made after an earlier one
    // of the pass destroyed this object must find it gone.
    struct Wake
    {
        std::atomic<LaterLoopTurn*> owner { nullptr };
        int fd = -1;
        ~Wake();
    };

    std::function<void()> callback;
    bool pending = false;
    std::shared_ptr<Wake> wake;
};

} // namespace vexa
