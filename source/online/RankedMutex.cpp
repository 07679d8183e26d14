#include "online/RankedMutex.h"

#include <juce_core/juce_core.h>

namespace vexa
{

thread_local uint32_t RankedMutex::held = 0;
std::atomic<int> RankedMutex::breaches { 0 };

void RankedMutex::lock()
{
    const auto mine = 1u << rank;

    // Any lock held at this rank or after it.
    if ((held & ~(mine - 1u)) != 0)
    {
        ++breaches;
        jassertfalse;
    }

    mutex.lock();
    held |= mine;
}

void RankedMutex::unlock() noexcept
{
    held &= ~(1u << rank);
    mutex.unlock();
}

} // namespace vexa
