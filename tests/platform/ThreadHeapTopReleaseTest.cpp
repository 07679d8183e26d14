#include "platform/ThreadHeapTopRelease.h"

#include "support/HeapChurn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <malloc.h>
#include <thread>

namespace vexa
{

// A thread's arena keeps 128 KiB of its free top resident after the thread
// ends, even through malloc_trim: the release gives back the pages the thread
// freed there, and leaves what is still in use as it was.
TEST (ThreadHeapTopRelease, AThreadThatEndsLeavesTheTopOfItsArenaUnmapped)
{
   #if ! defined(__GLIBC__)
    GTEST_SKIP() << "the arenas are glibc's";
   #endif
    test::HeapChurn churn;
    size_t residentBeforeKiB = 0;
    bool keptIntact = false;

    std::thread ([&]
    {
        const auto kept = std::make_unique<char[]> (3000);
        std::memset (kept.get(), 0x3c, 3000);
        {
            const ThreadHeapTopRelease releaseAtTheEnd;
            churn.writeAndFree();
            residentBeforeKiB = churn.residentKiB();
        }
        keptIntact = kept[0] == 0x3c && kept[2999] == 0x3c && std::memchr (kept.get(), 0, 3000) == nullptr;
    }).join();

    EXPECT_GE (residentBeforeKiB, 128u) << "the freed top was not resident to begin with";
    EXPECT_LE (churn.residentKiB(), 48u) << "of " << residentBeforeKiB << " KiB";
    EXPECT_TRUE (keptIntact);
}

// What a thread made and another frees after the thread released its top and
// ended (a worker's results, dropped at teardown by the message thread) is
// given back by malloc_trim like any free block, not kept in the ended
// thread's top, which no thread reaches again.
TEST (ThreadHeapTopRelease, BlocksFreedByAnotherThreadAfterTheReleaseAreGivenBackByTheTrim)
{
   #if ! defined(__GLIBC__)
    GTEST_SKIP() << "the arenas are glibc's";
   #endif
    test::HeapChurn churn;

    std::thread ([&]
    {
        const ThreadHeapTopRelease releaseAtTheEnd;
        churn.write();
    }).join();

    const auto residentBeforeKiB = churn.residentKiB();
    churn.freeAll();
    malloc_trim (0);

    EXPECT_GE (residentBeforeKiB, 300u) << "the blocks were not resident to begin with";
    EXPECT_LE (churn.residentKiB(), 48u) << "of " << residentBeforeKiB << " KiB";
}

// A free block below the top, given back by an earlier trim, is where the
// heap carves the release's first blocks, untouched; the resident top above
// it is given back all the same.
TEST (ThreadHeapTopRelease, AFreeBlockGivenBackBelowTheTopDoesNotHideTheTop)
{
   #if ! defined(__GLIBC__)
    GTEST_SKIP() << "the arenas are glibc's";
   #endif
    test::HeapChurn below, churn;
    size_t residentBeforeKiB = 0, heapBytesBefore = 0, heapBytesAfter = 0;

    std::thread ([&]
    {
        below.write();
        const auto kept = std::make_unique<char[]> (3000);
        std::memset (kept.get(), 0x3c, 3000);
        {
            const ThreadHeapTopRelease releaseAtTheEnd;
            churn.write();
            below.freeAll();
            malloc_trim (0);
            churn.freeAll();
            residentBeforeKiB = churn.residentKiB();
            heapBytesBefore = mallinfo2().arena;
        }
        heapBytesAfter = mallinfo2().arena;
    }).join();

    EXPECT_GE (residentBeforeKiB, 128u) << "the freed top was not resident to begin with";
    EXPECT_LE (churn.residentKiB(), 48u) << "of " << residentBeforeKiB << " KiB";
    // Past the top the release stops: it does not grow the heap to its end.
    EXPECT_LE (heapBytesAfter, heapBytesBefore + (1u << 20));
}

} // namespace vexa
