#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// An exclusive, non-blocking lock on one file, held until this object goes.
// The system kernel releases it when the process ends, however it ends, so a
// crashed process never leaves it behind. Two holders conflict even inside
// one process. Any thread; not shared between threads.
class InstanceLockFile
{
public:
    enum class Result
    {
        acquired,
        heldElsewhere,
        unavailable   // the file can't be opened or locked at all
    };

    explicit InstanceLockFile (juce::File file);
    ~InstanceLockFile();

    Result tryAcquire();
    bool isHeld() const noexcept { return descriptor >= 0; }

private:
    const juce::File file;
    juce::pointer_sized_int descriptor = -1; // a file descriptor, or on Windows a handle

    JUCE_DECLARE_NON_COPYABLE (InstanceLockFile)
};

} // namespace vexa
