#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace vexa
{

// Runs one job at a time on a thread of its own, for work that must not hold
// the message thread. Its owner starts a job, asks whether one runs, and
// joins it once the job has told it is done (or on destruction). Owner's
// thread only.
class SingleJobThread
{
public:
    SingleJobThread() = default;
    ~SingleJobThread();

    bool isBusy() const noexcept { return thread.joinable(); }

    // Joins a job still running first.
    void run (std::function<void()> job);

    // Waits for the running job, if any.
    void finish();

private:
    std::thread thread;

    SingleJobThread (const SingleJobThread&) = delete;
    SingleJobThread& operator= (const SingleJobThread&) = delete;
};

} // namespace vexa
