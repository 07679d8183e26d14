#include "platform/PageAllocator.h"

#include <windows.h>

namespace vexa
{

void* allocateSystemPages (size_t bytes)
{
    // Committed pages take no memory until they are first written.
    auto* pages = VirtualAlloc (nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (pages == nullptr)
        throw std::bad_alloc();

    return pages;
}

void releaseSystemPages (void* pages, size_t) noexcept
{
    VirtualFree (pages, 0, MEM_RELEASE);
}

} // namespace vexa
