#pragma once

#include "platform/StopToken.h"

#include <functional>
#include <thread>

namespace vexa
{

// Runs one job at a time on a thread of its own, for work that must not hold
// the message thread. Its owner starts a job, asks whether one runs, and
// joins it once the job has told it is done (or on destruction). Each job is
// handed a stop of its own, asked when its owner no longer needs the job and
// before the join on destruction, so that a long read ends rather than keep
// the owner waiting. Owner's thread only.
class SingleJobThread
{
public:
    SingleJobThread() = default;
    ~SingleJobThread();

    bool isBusy() const noexcept { return thread.joinable(); }

    // Joins a job still running first.
    void run (std::function<void (const StopToken&)> job);

    // Asks the running job, if any, to stop; does not wait for it.
    void stop() const noexcept { jobStop.stop(); }

    // Waits for the running job, if any.
    void finish();

private:
    StopToken jobStop;
    std::thread thread;

    SingleJobThread (const SingleJobThread&) = delete;
    SingleJobThread& operator= (const SingleJobThread&) = delete;
};

} // namespace vexa
