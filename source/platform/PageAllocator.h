#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace vexa
{

// Zero-filled pages of their own for a block of this many bytes; throws
// std::bad_alloc when the system has none. Released with the same size.
void* allocateSystemPages (size_t bytes);
void releaseSystemPages (void* pages, size_t bytes) noexcept;

// Pages of their own, straight from the system, for the large arrays a
// million files make (the search index's columns, the per-file tag lists):
// freed, they go back to the system at once, where the heap would keep them
// resident once its own thresholds have grown, and room reserved but never
// written is never resident at all. Blocks below pagedBytes come from the
// heap as usual. Any thread.
template <typename T>
class PageAllocator
{
public:
    using value_type = T;

    // Under the heap's starting threshold for blocks of their own (128 KiB):
    // each such block the heap maps and frees raises that threshold, and with
    // it how much free memory every thread's arena keeps resident.
    static constexpr size_t pagedBytes = 64 * 1024;

    PageAllocator() noexcept = default;
    template <typename U>
    PageAllocator (const PageAllocator<U>&) noexcept {}

    T* allocate (size_t n)
    {
        if (n > std::numeric_limits<size_t>::max() / sizeof (T))
            throw std::bad_array_new_length();

        const auto bytes = n * sizeof (T);
        return static_cast<T*> (bytes < pagedBytes ? ::operator new (bytes) : allocateSystemPages (bytes));
    }

    void deallocate (T* block, size_t n) noexcept
    {
        const auto bytes = n * sizeof (T);
        if (bytes < pagedBytes)
            ::operator delete (block);
        else
            releaseSystemPages (block, bytes);
    }

    template <typename U>
    bool operator== (const PageAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!= (const PageAllocator<U>&) const noexcept { return false; }
};

template <typename T>
using PagedVector = std::vector<T, PageAllocator<T>>;

// Empties the container and gives back its room (assigning {} to a vector
// keeps the room: it assigns an empty list).
template <typename Container>
void releaseStorage (Container& container)
{
    Container().swap (container);
}
using PagedString = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

} // namespace vexa
