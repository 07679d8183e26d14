#pragma once

#include "platform/SharedWorkerThreads.h"

namespace vexa
{

// The shared threads of the jobs that may wait while the user types (counts
// and checks over the whole library): the same as SharedWorkerThreads, each
// thread below the ordinary priority, so a keystroke's answer and its paint
// get a core first. Held through juce::SharedResourcePointer.
class BackgroundWorkerThreads : public SharedWorkerThreads
{
public:
    BackgroundWorkerThreads() : SharedWorkerThreads (Lowered {}) {}
};

} // namespace vexa
