#pragma once

namespace vexa
{

// Lowers the calling thread, and the threads it makes after, below the
// ordinary priority: a thread that is ready to run at the ordinary priority
// (the message thread answering a key) gets a core first, and this one still
// runs its share when every core is busy, unlike the background class. For
// long jobs the user waits for less than for the window: loading the search
// index, counting, analysing. The audio thread is the host's and never comes
// here.
void lowerThreadPriority();

// How far below the ordinary priority the calling thread runs (0 for the
// ordinary priority, more for less).
int threadPriorityDrop();

} // namespace vexa
