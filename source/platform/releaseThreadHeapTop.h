#pragma once

namespace vexa
{

// Gives back to the system the free pages at the top of the calling thread's
// heap arena. With glibc, a thread arena keeps its free top resident (a pad
// of 128 KiB however hard the heap is trimmed: malloc_trim only trims the
// main arena's top), and the arena outlives the thread, so each thread that
// ever allocated leaves that much behind in the host's process. For threads
// the product owns, when they end or go idle after work; never the audio
// thread (it makes system calls). A block of a few bytes stays at the bottom
// of the released top, one a heap (the next release lets it go), so that
// what the thread made and another thread frees later, once this one has
// ended, goes into the arena's free lists, which malloc_trim gives back,
// and not into a top no thread of ours reaches again. Does nothing on other
// C libraries.
void releaseThreadHeapTop();

} // namespace vexa
