#include "platform/releaseThreadHeapTop.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#if defined(__GLIBC__)
 #include <array>
 #include <cstdint>
 #include <mutex>

 #include <malloc.h>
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

    // A thread arena's heaps lie each on a boundary of their largest size.
    constexpr uintptr_t heapBytes = (uintptr_t) 64 << 20;

    // The floor each heap keeps at the bottom of its released top, one a
    // heap: a newer one lets the older go. Blocks made on the arena's thread
    // and freed after its release (by another thread, once this one ended or
    // went idle) then go into the arena's free lists, whose pages malloc_trim
    // gives back, instead of growing the top again, which only the arena's
    // own thread can reach. Kept in a table of fixed size: the lock is taken
    // with no allocation under it.
    struct Floors
    {
        std::mutex lock;
        std::array<std::pair<uintptr_t, void*>, 256> each {};
    };

    Floors& floors()
    {
        static Floors kept;
        return kept;
    }

    // The floor left at `floor` for its heap; the one it replaces, if any,
    // to be freed.
    void* replaceFloor (void* floor)
    {
        const auto heap = (uintptr_t) floor & ~(heapBytes - 1);
        auto& kept = floors();
        const std::lock_guard<std::mutex> hold (kept.lock);

        for (auto& [at, was] : kept.each)
            if (at == heap)
                return std::exchange (was, floor);

        for (auto& [at, was] : kept.each)
            if (at == 0)
            {
                at = heap;
                was = floor;
                return nullptr;
            }

        // No room: no floor this time.
        return floor;
    }

    // The brk heap is the main arena's, whose top malloc_trim gives back.
    bool inTheMainArena (const void* block)
    {
        return (uintptr_t) block < (uintptr_t) sbrk (0);
    }

    // Whether any page of the thread heap holding `from` is resident from
    // there to its end: blocks in use, or the top, above a free block that
    // an earlier trim gave back and the heap carved the last blocks from.
    // Called past the page after a block, where the heap writes the header
    // of what follows it.
    bool anyResidentAbove (uintptr_t from, uintptr_t pageBytes)
    {
        const auto end = (from & ~(heapBytes - 1)) + heapBytes;
        std::array<unsigned char, 1024> pages {};

        for (auto at = from; at < end; at += pages.size() * pageBytes)
        {
            const auto bytes = std::min<uintptr_t> (end - at, pages.size() * pageBytes);
            if (mincore ((void*) at, bytes, pages.data()) != 0)
                return false;
            for (size_t p = 0; p < bytes / pageBytes; ++p)
                if ((pages[p] & 1) != 0)
                    return true;
        }
        return false;
    }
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
        else if (++untouchedInARow == untouchedBlocksToStop && ! inTheMainArena (block)
                 && anyResidentAbove (to + pageBytes, pageBytes))
        {
            // Carved from a free block below the top: go on to the top.
            untouchedInARow = 0;
        }
    }

    // The lowest of the blocks the top gave in a row, up to the last: the
    // bottom of the top as it was.
    Block* lowestOfTheTop = last;
    if (last != nullptr && ! inTheMainArena (last))
    {
        const auto chunkBytes = (uintptr_t) malloc_usable_size (last) + sizeof (size_t);
        while (lowestOfTheTop->previous != nullptr && (uintptr_t) lowestOfTheTop->previous + chunkBytes == (uintptr_t) lowestOfTheTop)
            lowestOfTheTop = lowestOfTheTop->previous;
    }
    else
    {
        lowestOfTheTop = nullptr;
    }

    // Newest first: each goes back into the top the one after it made. The
    // lowest of the top shrinks in place to the floor (its rest goes back
    // into the top), the ones under it go back into the free lists.
    void* floorToFree = nullptr;
    while (last != nullptr)
    {
        auto* previous = last->previous;
        if (last == lowestOfTheTop)
        {
            if (auto* floor = std::realloc (last, 1))
                floorToFree = replaceFloor (floor);
        }
        else
            std::free (last);
        last = previous;
    }

    std::free (floorToFree);
}
#else
void releaseThreadHeapTop() {}
#endif

} // namespace vexa
