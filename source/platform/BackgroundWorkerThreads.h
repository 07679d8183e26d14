#pragma once

#include "platform/SharedWorkerThreads.h"

namespace vexa
{

// The shared threads of the jobs that may wait while the user types (counts
// and checks over the whole library): the same as SharedWorkerThreads, each
// thread in the idle class, so a keystroke's answer and its paint take a core
// at once. Their jobs only read, on connections of their own. Held through
// juce::SharedResourcePointer.
class BackgroundWorkerThreads : public SharedWorkerThreads
{
public:
    BackgroundWorkerThreads() : SharedWorkerThreads (Lowered {}) {}
};

} // namespace vexa
