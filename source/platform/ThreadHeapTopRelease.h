#pragma once

#include "platform/releaseThreadHeapTop.h"

namespace vexa
{

// Declared first in a thread's body, so that the thread gives back its heap
// arena's free top (see releaseThreadHeapTop) however the body ends, after
// every other local of it is gone. The thread's own.
struct ThreadHeapTopRelease
{
    ThreadHeapTopRelease() = default;
    ~ThreadHeapTopRelease() { releaseThreadHeapTop(); }

    ThreadHeapTopRelease (const ThreadHeapTopRelease&) = delete;
    ThreadHeapTopRelease& operator= (const ThreadHeapTopRelease&) = delete;
};

} // namespace vexa
