#include "platform/ThreadCacheReserve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vexa
{
namespace
{
    // The pages from the lowest to the highest of the blocks that are resident.
    size_t residentPages (const std::vector<uintptr_t>& blocks)
    {
        const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
        uintptr_t low = UINTPTR_MAX, high = 0;
        for (const auto at : blocks)
        {
            low = std::min (low, at & ~(page - 1));
            high = std::max (high, (at + page) & ~(page - 1));
        }
        std::vector<unsigned char> pages ((high - low) / page);
        if (mincore ((void*) low, high - low, pages.data()) != 0)
            return 0;
        size_t resident = 0;
        for (const auto p : pages)
            resident += (p & 1) != 0 ? 1 : 0;
        return resident;
    }
}

// Small blocks freed last by a thread stay in its heap cache, one a page
// between larger freed blocks, and keep those pages resident through the
// trim; once the reserve goes, they are in the free lists and the trim gives
// the pages back.
TEST (ThreadCacheReserve, BlocksTheThreadCachedGoBackToTheHeapWhenTheLastHolderGoes)
{
   #if ! defined(__GLIBC__)
    GTEST_SKIP() << "the cache is glibc's";
   #endif
    // Cached sizes from 520 bytes up, each block between two of 8 KiB.
    constexpr int sizes = 24, firstSize = 31;
    constexpr size_t spacerBytes = 8192;
    size_t cachedPages = 0, afterPages = 0;

    std::thread ([&]
    {
        auto reserve = std::make_unique<ThreadCacheReserve>();
        std::vector<uintptr_t> at;
        std::vector<void*> small, spacers, taken;

        // What the cache holds of these sizes is taken, as an instance's
        // own allocations take it, so that it caches the blocks freed below.
        for (int size = firstSize; size < firstSize + sizes; ++size)
            for (int i = 0; i < ThreadCacheReserve::blocksPerSize; ++i)
                taken.push_back (std::malloc (24 + (size_t) size * 16));

        for (int size = firstSize; size < firstSize + sizes; ++size)
            for (int i = 0; i < ThreadCacheReserve::blocksPerSize; ++i)
            {
                spacers.push_back (std::malloc (spacerBytes));
                small.push_back (std::malloc (24 + (size_t) size * 16));
                std::memset (spacers.back(), 0x5a, spacerBytes);
                std::memset (small.back(), 0x5a, 24 + (size_t) size * 16);
                at.push_back ((uintptr_t) spacers.back());
                at.push_back ((uintptr_t) small.back() + 24 + (size_t) size * 16);
            }
        const auto last = std::malloc (spacerBytes);

        for (auto* block : spacers)
            std::free (block);
        for (auto* block : small)
            std::free (block);
        malloc_trim (0);
        cachedPages = residentPages (at);

        reserve.reset();
        malloc_trim (0);
        afterPages = residentPages (at);
        std::free (last);
        for (auto* block : taken)
            std::free (block);
    }).join();

    EXPECT_GE (cachedPages, (size_t) (sizes * ThreadCacheReserve::blocksPerSize)) << "the cached blocks did not keep their pages";
    EXPECT_LE (afterPages, cachedPages / 8) << "of " << cachedPages << " pages";
}

} // namespace vexa
