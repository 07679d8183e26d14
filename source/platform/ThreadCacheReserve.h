#pragma once

#include <array>
#include <cstddef>

namespace vexa
{

// Blocks set aside while instances live, for the heap's per-thread cache to
// hold once the last instance has gone. With glibc, each thread keeps the
// last few blocks it freed of each small size (7 of each of 64 sizes, up to
// about 1 KiB) for its next allocation of that size. To the heap they are in
// use, so each keeps its page resident through malloc_trim: after a whole
// instance is torn down, the message thread's cache holds blocks of the
// instance scattered over hundreds of pages it used once. When the last
// holder goes, the cached blocks are taken out, these are put in their
// place, and the taken ones freed to the heap's free lists, whose pages
// malloc_trim gives back. The reserve is made before the instance's own
// allocations, so it lies on a few pages of its own. Held through
// juce::SharedResourcePointer as an instance's first member, so that it goes
// after all the rest of the last instance. Message thread; does nothing on
// other C libraries.
class ThreadCacheReserve
{
public:
    ThreadCacheReserve();
    ~ThreadCacheReserve();

    // The heap's defaults: cached sizes from 24 bytes up in steps of 16.
    static constexpr int cachedSizes = 64;
    static constexpr int blocksPerSize = 7;

    using Blocks = std::array<void*, (std::size_t) cachedSizes * blocksPerSize>;

private:
    Blocks reserve {};

    ThreadCacheReserve (const ThreadCacheReserve&) = delete;
    ThreadCacheReserve& operator= (const ThreadCacheReserve&) = delete;
};

} // namespace vexa
