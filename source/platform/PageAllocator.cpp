/*
 * Maps and unmaps private anonymous memory, turning mmap's failure value, which is MAP_FAILED and
 * not null, into std::bad_alloc.
 */
#include "platform/PageAllocator.h"

#include <sys/mman.h>

namespace vexa
{

void* allocateSystemPages (size_t bytes)
{
    auto* pages = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();

    return pages;
}

void releaseSystemPages (void* pages, size_t bytes) noexcept
{
    munmap (pages, bytes);
}

} // namespace vexa
