#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vexa
{

// The threads that run the one-shot jobs of every SingleJobThread alive: a job
// goes to a thread an earlier job left waiting, or to a new one when all are
// busy, so no job waits for another. Each thread that allocates keeps a heap
// arena for the life of the process; a few kept threads reuse their own
// arenas, where a new thread per job spreads its pages over every arena free
// at the time, and each gives back its arena's free top before it waits
// (see releaseThreadHeapTop). Held through
// juce::SharedResourcePointer by the jobs' owners, so the last owner to go
// (with the last instance) takes the threads with it. Any thread.
class SharedWorkerThreads
{
public:
    SharedWorkerThreads() = default;
    virtual ~SharedWorkerThreads();

    // `done`, if given, is called once the job has returned and its thread
    // counts as waiting again, so that the next job its owner starts on
    // hearing it finds that thread.
    void start (std::function<void()> job, std::function<void()> done = {});

    // Threads made so far, busy or waiting.
    size_t threadCount() const;

protected:
    // Threads that run in the idle class (see idleThreadPriority).
    struct Lowered {};
    explicit SharedWorkerThreads (Lowered);

private:
    // Shared with the threads, which may outlive this when the last owner
    // goes inside one of their jobs.
    struct Work
    {
        std::function<void()> job, done;
    };

    struct Queue
    {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<Work> waiting;
        size_t idle = 0;
        bool closing = false;
        bool lowered = false;
    };

    static void work (Queue& queue);

    std::shared_ptr<Queue> queue = std::make_shared<Queue>();
    std::vector<std::thread> threads;

    SharedWorkerThreads (const SharedWorkerThreads&) = delete;
    SharedWorkerThreads& operator= (const SharedWorkerThreads&) = delete;
};

} // namespace vexa
