#include "platform/ThreadCacheReserve.h"

#include <cstdlib>

namespace vexa
{
namespace
{
   #if defined(__GLIBC__)
    constexpr size_t smallestBytes = 24, sizeStepBytes = 16;

    // Blocks of each cached size in turn: first what the calling thread's
    // cache holds of that size, then from the heap's free lists or its top.
    void makeEach (ThreadCacheReserve::Blocks& blocks)
    {
        for (int size = 0; size < ThreadCacheReserve::cachedSizes; ++size)
            for (int i = 0; i < ThreadCacheReserve::blocksPerSize; ++i)
                blocks[(size_t) (size * ThreadCacheReserve::blocksPerSize + i)]
                    = std::malloc (smallestBytes + (size_t) size * sizeStepBytes);
    }

    void freeEach (ThreadCacheReserve::Blocks& blocks)
    {
        for (auto*& block : blocks)
        {
            std::free (block);
            block = nullptr;
        }
    }
   #endif
}

ThreadCacheReserve::ThreadCacheReserve()
{
   #if defined(__GLIBC__)
    // What the cache holds now is the host's: taken out while the reserve is
    // made, so the reserve comes from the heap itself, and put back after.
    Blocks cached {};
    makeEach (cached);
    makeEach (reserve);
    freeEach (cached);
   #endif
}

ThreadCacheReserve::~ThreadCacheReserve()
{
   #if defined(__GLIBC__)
    // The cache emptied, the reserve fills it again, and the blocks it held
    // find it full and go to the free lists.
    Blocks cached {};
    makeEach (cached);
    freeEach (reserve);
    freeEach (cached);
   #endif
}

} // namespace vexa
