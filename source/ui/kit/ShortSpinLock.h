#pragma once

#include <atomic>
#include <thread>

namespace vexa
{

// Guards the reference counts of the chips' process-wide helpers: a few
// compare-and-swap attempts, then yielding until the holder lets go. Held
// only for a count change, never while anything is built or drawn.
class ShortSpinLock
{
public:
    void lock() noexcept
    {
        for (int attempt = 0;; ++attempt)
        {
            auto expected = false;
            if (locked.compare_exchange_weak (expected, true, std::memory_order_acquire))
                return;
            if (attempt >= spinAttempts)
                std::this_thread::yield();
        }
    }

    void unlock() noexcept { locked.store (false, std::memory_order_release); }

    static constexpr int spinAttempts = 20;

private:
    std::atomic<bool> locked { false };
};

} // namespace vexa
