#pragma once

#include <juce_events/juce_events.h>

#include <memory>

namespace vexa
{

// Keeps the message thread out while an object that it also serves (timers,
// posted calls, listeners) is built or torn down on another thread. Some
// plug-in formats create and destroy an instance on a host thread while a
// message thread of the framework's own runs beside it; others hold the
// message-manager lock around both already. acquire() takes that lock unless
// this thread is the message thread or holds the lock, waiting at most the
// time limit for it (then going on without); the lock goes with release() or
// this object. Any thread but the audio thread; the thread that
// acquired it releases it.
class MessageThreadExclusion
{
public:
    enum class Start { free, excluded };

    explicit MessageThreadExclusion (Start start = Start::free)
    {
        if (start == Start::excluded)
            acquire();
    }

    ~MessageThreadExclusion() { release(); }

    static constexpr int defaultTimeoutMs = 2000;

    void acquire (int timeoutMs = defaultTimeoutMs);
    void release() noexcept;
    bool isHeld() const noexcept { return lock != nullptr; }

private:
    std::unique_ptr<juce::MessageManager::Lock> lock;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadExclusion)
};

} // namespace vexa
