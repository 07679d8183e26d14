#include "platform/SharedWorkerThreads.h"

#include "platform/lowerThreadPriority.h"
#include "platform/releaseThreadHeapTop.h"
#include "platform/ThreadHeapTopRelease.h"

namespace vexa
{

SharedWorkerThreads::SharedWorkerThreads (Lowered)
{
    queue->lowered = true;
}

SharedWorkerThreads::~SharedWorkerThreads()
{
    {
        const std::lock_guard<std::mutex> hold (queue->lock);
        queue->closing = true;
    }
    queue->wake.notify_all();

    for (auto& thread : threads)
    {
        // The last owner may go inside a job of another: that thread ends on
        // its own once the job returns.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

void SharedWorkerThreads::start (std::function<void()> job, std::function<void()> done)
{
    const std::lock_guard<std::mutex> hold (queue->lock);
    const bool threadWaits = queue->idle > queue->waiting.size();
    queue->waiting.push_back ({ std::move (job), std::move (done) });

    if (threadWaits)
        queue->wake.notify_one();
    else
        threads.emplace_back ([kept = queue] { work (*kept); });
}

size_t SharedWorkerThreads::threadCount() const
{
    const std::lock_guard<std::mutex> hold (queue->lock);
    return threads.size();
}

void SharedWorkerThreads::work (Queue& queue)
{
    const ThreadHeapTopRelease releaseAtTheEnd;

    if (queue.lowered)
        idleThreadPriority();

    std::unique_lock<std::mutex> hold (queue.lock);
    ++queue.idle;

    for (;;)
    {
        queue.wake.wait (hold, [&queue] { return queue.closing || ! queue.waiting.empty(); });
        --queue.idle;

        if (queue.waiting.empty())
            return;

        auto work = std::move (queue.waiting.front());
        queue.waiting.pop_front();
        hold.unlock();
        work.job();
        work.job = nullptr;
        hold.lock();

        // Counted as waiting before the owner hears the job is done: told
        // first, its next job could find every thread busy and make another.
        ++queue.idle;

        if (work.done)
            work.done();
        work.done = nullptr;

        // About to wait with nothing queued: what the job left free at the
        // arena's top goes back now, not when the thread ends. A job queued
        // meanwhile is taken right after.
        if (queue.waiting.empty())
        {
            hold.unlock();
            releaseThreadHeapTop();
            hold.lock();
        }
    }
}

} // namespace vexa
