#pragma once

namespace vexa
{

// Gives back to the system the free pages at the top of the calling thread's
// heap arena. With glibc, a thread arena keeps its free top resident (a pad
// of 128 KiB however hard the heap is trimmed: malloc_trim only trims the
// main arena's top), and the arena outlives the thread, so each thread that
// ever allocated leaves that much behind in the host's process. For threads
// the product owns, when they end or go idle after work; never the audio
// thread (it makes system calls). Does nothing on other C libraries.
void releaseThreadHeapTop();

} // namespace vexa
