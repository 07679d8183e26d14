#include "platform/MessageThreadExclusion.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vexa
{

void MessageThreadExclusion::acquire (int timeoutMs)
{
    if (lock != nullptr)
        return;

    auto* manager = juce::MessageManager::getInstanceWithoutCreating();

    if (manager == nullptr || manager->isThisTheMessageThread() || manager->currentThreadHasLockedMessageManager())
        return;

    auto candidate = std::make_unique<juce::MessageManager::Lock>();
    std::mutex mutex;
    std::condition_variable answered;
    bool tried = false;

    // The framework's lock waits without end; a message thread that waits on
    // this thread (or no longer runs) would never give it. This gives up in
    // time, and the caller goes on without it.
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> guard (mutex);

        if (! answered.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return tried; }))
            candidate->abort();
    });

    const bool held = candidate->tryEnter();

    {
        const std::lock_guard<std::mutex> guard (mutex);
        tried = true;
    }

    answered.notify_one();
    watchdog.join();

    if (held)
        lock = std::move (candidate);
}

void MessageThreadExclusion::release() noexcept
{
    if (lock != nullptr)
        lock->exit();

    lock.reset();
}

} // namespace vexa
