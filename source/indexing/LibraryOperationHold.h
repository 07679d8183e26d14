#pragma once

#include "indexing/LibrarySync.h"
#include "platform/ThreadWithModal.h"
#include "state/LibraryState.h"

#include <functional>

namespace vexa
{

// A job's hold on the process-wide library-operation flag. Taking it waits,
// polling, while another job of the process holds it; the hold lets go when
// it is destroyed, so every way out of a job (done, cancelled, thrown)
// releases a flag the job took, and never one it didn't.
class LibraryOperationHold
{
public:
    explicit LibraryOperationHold (LibraryState& library);
    ~LibraryOperationHold();

    struct Waiting
    {
        std::function<bool()> shouldExit;      // checked before every new try
        std::function<void()> onFirstWait;     // once, when the flag is found held
    };

    // What a library job does while it waits: stop when asked; the first time,
    // stop the start-up refresh (which holds the flag for long) and say why it waits.
    static Waiting forJob (ThreadWithModal& job, LibrarySync* sync);

    // Job thread. False when the job was asked to exit while it waited.
    bool take (const Waiting& waiting);
    // One try, no waiting.
    bool tryTake();
    void release();
    bool isHeld() const noexcept { return held; }

    static constexpr int pollIntervalMs = 100;
    static constexpr const char* waitingTitle = "Waiting for Library operation to finish in other instance.";

private:
    LibraryState& library;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (LibraryOperationHold)
};

} // namespace vexa
