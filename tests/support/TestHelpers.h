#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace vexa::test
{

// The longest a test waits for work that runs elsewhere (a thread, the message
// loop, a child process). A wait ends as soon as its condition holds, so this
// costs nothing when all is well, and gives a loaded two-core machine running
// the suite in parallel its time. A wait that checks something does NOT
// happen names its own short limit.
constexpr int generousWaitMs = 60000;

// Runs the message loop until the condition holds or the time-out passes.
// Returns whether the condition held. Call on the message thread.
inline bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

// Runs a timer that calls its callback on the message thread: for looking at
// work that keeps the message loop going inside a modal wait.
struct CallbackTimer : juce::Timer
{
    std::function<void()> onTick;
    void timerCallback() override { onTick(); }
};

// Delivers every message posted so far: messages arrive in posting order, so
// once a marker posted now has arrived, anything posted earlier has too.
// Call on the message thread.
inline bool flushMessages (int timeoutMs = generousWaitMs)
{
    auto arrived = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
    return runMessageLoopUntil ([arrived] { return arrived->load(); }, timeoutMs);
}

// Waits, without running the message loop, until the condition holds or the
// time-out passes. Returns whether the condition held. Any thread.
inline bool waitUntil (const std::function<bool()>& condition, int timeoutMs = generousWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

// A fresh folder below the test process's private temporary folder, removed
// when the object goes.
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("fixture", "", false))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }
    juce::File operator/ (const juce::String& relative) const { return folder.getChildFile (relative); }

private:
    juce::File folder;
};

} // namespace vexa::test
