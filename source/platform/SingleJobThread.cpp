/*
 * Hands each job to shared worker threads together with a completion callback that fills a Job
 * record, on which finish waits; a job counts as busy until finish drops that record.
 */
#include "platform/SingleJobThread.h"

namespace vexa
{

SingleJobThread::~SingleJobThread()
{
    stop();
    finish();
}

void SingleJobThread::run (std::function<void (const StopToken&)> work)
{
    finish();
    // A new token, so a stop asked of the previous job can't end this one.
    jobStop = StopToken();
    job = std::make_shared<Job>();
    SharedWorkerThreads& threads = lowered ? *loweredWorkers : *workers;
    // What the job holds goes with the job, before its owner hears it is done.
    threads.start ([work = std::move (work), stop = jobStop]() mutable { work (stop); },
                   [running = job]
                   {
                       const std::lock_guard<std::mutex> hold (running->lock);
                       running->done = true;
                       running->ended.notify_all();
                   });
}

void SingleJobThread::finish()
{
    if (job == nullptr)
        return;

    std::unique_lock<std::mutex> hold (job->lock);
    job->ended.wait (hold, [this] { return job->done; });
    // Unlocked first: the reset may free the mutex.
    hold.unlock();
    job.reset();
}

} // namespace vexa
