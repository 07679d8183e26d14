#pragma once

namespace vexa
{

// Lowers the calling thread, and the threads it makes after, below the
// ordinary priority: a thread that is ready to run at the ordinary priority
// (the message thread answering a key) gets a core first, and this one still
// runs its share when every core is busy, unlike the background class: a
// thread another one may wait for. For long jobs: writing the search index's
// image while the writer closes. The audio thread is the host's and never
// comes here.
void lowerThreadPriority();

// Runs the calling thread, and the threads it makes after, only on a core no
// thread of an ordinary priority wants: one that wakes (the message thread
// answering a key) takes the core at once, where it would wait out a lowered
// thread's time slice. For work whose answers may wait (counts, the
// analysis), on threads that hold a lock another thread waits for only for
// moments, never across a read or a decode.
void idleThreadPriority();

// How far below the ordinary priority the calling thread runs (0 for the
// ordinary priority, more for less; most for the idle class).
int threadPriorityDrop();

} // namespace vexa
