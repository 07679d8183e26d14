#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vexa
{

// A mutex with a place in a fixed lock order. A thread that takes it while
// holding one of the same or a later place breaks the order: the breach is
// counted (tests want none) and asserted in debug builds, and the lock is
// taken all the same. So a test run proves the order is kept everywhere it
// was exercised. Ranks 0 to 31.
class RankedMutex
{
public:
    explicit RankedMutex (int rankToUse) noexcept
        : rank (rankToUse)
    {
    }

    void lock();
    void unlock() noexcept;

    // Breaches since the process started.
    static int getOrderBreaches() noexcept { return breaches.load(); }

private:
    std::mutex mutex;
    const int rank;

    static thread_local uint32_t held;
    static std::atomic<int> breaches;

    RankedMutex (const RankedMutex&) = delete;
    RankedMutex& operator= (const RankedMutex&) = delete;
};

} // namespace vexa
