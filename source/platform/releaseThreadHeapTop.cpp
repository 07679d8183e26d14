#include "platform/releaseThreadHeapTop.h"

#include <cstdlib>

#if defined(__GLIBC__)
 #include <array>
 #include <cstdint>

 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace vexa
{

#if defined(__GLIBC__)
namespace
{
    // Below the smallest threshold from which glibc maps a block on its own
    // (128 KiB; it only rises), so each block is carved from the arena: from
    // a free chunk big enough, else from the top.
    constexpr size_t blockBytes = 120 * 1024;

    // Enough for a top of 64 MiB, the most a raised trim threshold leaves.
    constexpr int mostBlocks = 560;

    // Past the pages the thread ever touched, the top is all unmapped: two
    // blocks in a row with no page resident end the walk.
    constexpr int untouchedBlocksToStop = 2;

    struct Block
    {
        Block* previous;
    };
}

void releaseThreadHeapTop()
{
    const auto pageBytes = (uintptr_t) sysconf (_SC_PAGESIZE);
    if (pageBytes == 0 || blockBytes / pageBytes > 64)
        return;

    // The blocks are taken from the top in turn and its pages dropped while
    // they are ours: free would only trim the top down to its pad, and
    // carries the dropped pages back into the top unmapped.
    Block* last = nullptr;
    int untouchedInARow = 0;

    for (int i = 0; i < mostBlocks && untouchedInARow < untouchedBlocksToStop; ++i)
    {
        auto* block = static_cast<Block*> (std::malloc (blockBytes));
        if (block == nullptr)
            break;

        block->previous = last;
        last = block;

        // The link stays; the chunk's header lies before the block.
        const auto from = ((uintptr_t) block + sizeof (Block) + pageBytes - 1) & ~(pageBytes - 1);
        const auto to = ((uintptr_t) block + blockBytes) & ~(pageBytes - 1);
        if (to <= from)
            continue;

        std::array<unsigned char, 64> pages {};
        bool anyResident = true;
        if (mincore ((void*) from, to - from, pages.data()) == 0)
        {
            anyResident = false;
            for (size_t p = 0; p < (to - from) / pageBytes; ++p)
                anyResident = anyResident || (pages[p] & 1) != 0;
        }

        if (anyResident)
        {
            madvise ((void*) from, to - from, MADV_DONTNEED);
            untouchedInARow = 0;
        }
        else
        {
            ++untouchedInARow;
        }
    }

    // Newest first: each goes back into the top the one after it made.
    while (last != nullptr)
    {
        auto* previous = last->previous;
        std::free (last);
        last = previous;
    }
}
#else
void releaseThreadHeapTop() {}
#endif

} // namespace vexa
