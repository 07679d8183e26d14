#pragma once

#include "platform/SharedWorkerThreads.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

namespace vexa
{

// Runs the parts of one scan on the calling thread and a few shared workers
// at once. Each part is taken by whichever of them is free next, the caller
// among them, so the caller never waits for a part no worker has begun: a
// worker left without a core delays at most the part it is in, and one that
// finds itself on the caller's core begins no more. The caller
// returns once every part has returned. The parts only read; they must not
// allocate from the heap (a worker's heap arena would keep what they free).
// One scan at a time per object, on any one thread.
class PartedScan
{
public:
    // Workers that take parts beside the caller. One: with the caller and the
    // display server on three cores, a second worker left the caller waiting
    // for a core longer than its share of the parts saved.
    static constexpr size_t helpers = 1;

    // The workers are the process's: a copy shares them.
    PartedScan() = default;
    PartedScan (const PartedScan&) noexcept {}
    PartedScan& operator= (const PartedScan&) noexcept { return *this; }

    void run (size_t parts, const std::function<void (size_t part)>& part);

private:
    struct Progress;

    juce::SharedResourcePointer<SharedWorkerThreads> workers;
};

} // namespace vexa
