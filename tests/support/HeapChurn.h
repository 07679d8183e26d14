#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace vexa::test
{

// Blocks the calling thread writes and frees in its heap arena, from which
// the arena's free top is made, and how much of them stays resident after.
// Each is below the size the heap maps on its own, so it comes from the
// arena.
struct HeapChurn
{
    static constexpr size_t blockBytes = 100 * 1024;
    static constexpr int blocks = 4;
    std::array<uintptr_t, blocks> at {};

    std::array<void*, blocks> made {};

    // On the thread whose arena is churned.
    void writeAndFree()
    {
        write();
        freeAll();
    }

    // The blocks made and written, in the calling thread's arena.
    void write()
    {
        for (int i = 0; i < blocks; ++i)
        {
            made[(size_t) i] = std::malloc (blockBytes);
            std::memset (made[(size_t) i], 0x5a, blockBytes);
            at[(size_t) i] = (uintptr_t) made[(size_t) i];
        }
    }

    // Any thread: the blocks freed, into the arena they came from.
    void freeAll()
    {
        for (auto*& block : made)
            std::free (std::exchange (block, nullptr));
    }

    // Any thread: the pages of the freed blocks that are still resident.
    size_t residentKiB() const
    {
        const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);
        size_t residentPages = 0;
        for (const auto block : at)
        {
            const auto from = block & ~(page - 1);
            const auto to = (block + blockBytes + page - 1) & ~(page - 1);
            std::vector<unsigned char> pages ((to - from) / page);
            if (block != 0 && mincore ((void*) from, to - from, pages.data()) == 0)
                for (const auto p : pages)
                    residentPages += (p & 1) != 0 ? 1 : 0;
        }
        return residentPages * page / 1024;
    }
};

} // namespace vexa::test
