#pragma once

#include "platform/BackgroundWorkerThreads.h"
#include "platform/StopToken.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vexa
{

// Runs one job at a time off the message thread, for work that must not hold
// it, on the threads every such owner shares (see SharedWorkerThreads). Its
// owner starts a job, asks whether one runs, and waits for it once the job has
// told it is done (or on destruction). Each job is
// handed a stop of its own, asked when its owner no longer needs the job and
// before the wait on destruction, so that a long read ends rather than keep
// the owner waiting. Jobs that may wait while the user types run below the
// ordinary priority (see BackgroundWorkerThreads). Owner's thread only.
class SingleJobThread
{
public:
    enum class Priority
    {
        ordinary,
        lowered
    };

    explicit SingleJobThread (Priority priority = Priority::ordinary) : lowered (priority == Priority::lowered) {}
    ~SingleJobThread();

    bool isBusy() const noexcept { return job != nullptr; }

    // Waits for a job still running first.
    void run (std::function<void (const StopToken&)> job);

    // Asks the running job, if any, to stop; does not wait for it.
    void stop() const noexcept { jobStop.stop(); }

    // Waits for the running job, if any.
    void finish();

private:
    struct Job
    {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
    };

    const bool lowered;
    juce::SharedResourcePointer<SharedWorkerThreads> workers;
    juce::SharedResourcePointer<BackgroundWorkerThreads> loweredWorkers;
    StopToken jobStop;
    std::shared_ptr<Job> job;

    SingleJobThread (const SingleJobThread&) = delete;
    SingleJobThread& operator= (const SingleJobThread&) = delete;
};

} // namespace vexa
