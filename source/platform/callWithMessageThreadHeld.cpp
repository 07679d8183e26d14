/*
 * A watchdog thread puts a time limit on a lock attempt that has none: it sleeps on a condition
 * variable until the attempt is over or the timeout passes, and in the second case aborts it. The
 * call then runs on the calling thread, with the lock or without.
 */
#include "platform/callWithMessageThreadHeld.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vexa
{

void callWithMessageThreadHeld (const std::function<void()>& call, int timeoutMs)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread()
        || messageManager->currentThreadHasLockedMessageManager())
    {
        call();
        return;
    }

    juce::MessageManager::Lock lock;
    std::mutex mutex;
    std::condition_variable answered;
    bool tried = false;

    // The framework's lock waits without end; this gives up on it in time.
    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> guard (mutex);

        if (! answered.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return tried; }))
            lock.abort();
    });

    const bool held = lock.tryEnter();

    {
        // Set under the mutex, so the watchdog can't find the flag false and then miss the
        // notification.
        const std::lock_guard<std::mutex> guard (mutex);
        tried = true;
    }

    answered.notify_one();
    watchdog.join();

    call();

    if (held)
        lock.exit();
}

} // namespace vexa
