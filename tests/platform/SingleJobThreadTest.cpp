#include "platform/SingleJobThread.h"

#include "platform/lowerThreadPriority.h"
#include "support/HeapChurn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace vexa
{

namespace
{
    bool threadRuns (pid_t thread)
    {
        return std::filesystem::exists ("/proc/self/task/" + std::to_string (thread));
    }

    // A joined thread's entry leaves the process's task list a moment after
    // the join returns.
    bool threadEnds (pid_t thread)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (threadRuns (thread) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        return ! threadRuns (thread);
    }

    // The system's id of the thread the job ran on.
    pid_t threadOfOneJob (SingleJobThread& owner)
    {
        pid_t ranOn = 0;
        owner.run ([&ranOn] (const StopToken&) { ranOn = (pid_t) syscall (SYS_gettid); });
        owner.finish();
        return ranOn;
    }
}

// Each thread that allocates keeps a heap arena resident for the life of the
// process, so jobs in turn, of one owner or of several, run on a thread kept
// for them; jobs at once still each have a thread, so none waits for another;
// and the kept threads go with the last owner.
TEST (SingleJobThread, JobsInTurnShareAKeptThreadJobsAtOnceRunTogetherAndTheThreadsGoWithTheLastOwner)
{
    pid_t firstJob = 0;

    {
        SingleJobThread first, second;
        firstJob = threadOfOneJob (first);
        EXPECT_TRUE (threadRuns (firstJob)) << "the thread is kept between jobs";
        EXPECT_EQ (threadOfOneJob (first), firstJob);
        EXPECT_EQ (threadOfOneJob (second), firstJob);
        EXPECT_NE (firstJob, (pid_t) syscall (SYS_gettid));

        // The first job waits until the second has started.
        std::atomic<bool> secondStarted { false }, secondSeenByFirst { false };
        first.run ([&] (const StopToken&)
        {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
            while (! secondStarted && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            secondSeenByFirst = secondStarted.load();
        });
        second.run ([&] (const StopToken&) { secondStarted = true; });
        first.finish();
        second.finish();
        EXPECT_TRUE (secondSeenByFirst) << "a job waited for another";
        EXPECT_TRUE (first.isBusy() == false && second.isBusy() == false);
    }

    EXPECT_TRUE (threadEnds (firstJob)) << "the thread outlived its last owner";
}

// Jobs that may wait while the user types run in the idle class on threads
// of their own, below even the long jobs' lowered threads; the ordinary jobs'
// threads, the owner's thread and a thread the host makes meanwhile (its
// audio thread) keep the ordinary priority.
TEST (SingleJobThread, LoweredJobsRunBelowTheOrdinaryPriorityAndNoOtherThreadDoes)
{
    ASSERT_EQ (threadPriorityDrop(), 0) << "the test runs at the ordinary priority";

    SingleJobThread ordinary, lowered { SingleJobThread::Priority::lowered }, alsoLowered { SingleJobThread::Priority::lowered };
    const auto dropOfAJob = [] (SingleJobThread& owner)
    {
        int drop = -1;
        owner.run ([&drop] (const StopToken&) { drop = threadPriorityDrop(); });
        owner.finish();
        return drop;
    };

    int longJobsDrop = -1;
    std::thread longJob ([&longJobsDrop] { lowerThreadPriority(); longJobsDrop = threadPriorityDrop(); });
    longJob.join();
    ASSERT_GT (longJobsDrop, 0);

    EXPECT_GT (dropOfAJob (lowered), longJobsDrop);
    EXPECT_GT (dropOfAJob (alsoLowered), longJobsDrop);
    EXPECT_EQ (dropOfAJob (ordinary), 0) << "an ordinary job ran on a lowered thread";
    EXPECT_NE (threadOfOneJob (ordinary), threadOfOneJob (lowered));
    EXPECT_EQ (dropOfAJob (lowered), dropOfAJob (alsoLowered));

    int hostsThread = -1;
    std::thread audio ([&hostsThread] { hostsThread = threadPriorityDrop(); });
    audio.join();
    EXPECT_EQ (hostsThread, 0);
    EXPECT_EQ (threadPriorityDrop(), 0);
}

TEST (SingleJobThread, AStoppedJobIsToldAndWhatItHoldsGoesBeforeItsOwnerHearsItIsDone)
{
    SingleJobThread owner;
    auto held = std::make_shared<int> (1);
    std::weak_ptr<int> watch = held;
    std::atomic<bool> sawStop { false };

    owner.run ([held = std::move (held), &sawStop] (const StopToken& stop)
    {
        while (! stop.isStopped())
            std::this_thread::yield();
        sawStop = true;
    });
    EXPECT_TRUE (owner.isBusy());
    owner.stop();
    owner.finish();

    EXPECT_TRUE (sawStop);
    EXPECT_FALSE (owner.isBusy());
    EXPECT_TRUE (watch.expired());
}

// A kept thread waits for the next job for as long as its owners live: what
// a job freed at the top of its arena goes back before it waits, for an
// ordinary and a lowered thread alike.
TEST (SingleJobThread, AThreadThatWaitsForTheNextJobKeepsNoneOfItsArenasFreeTop)
{
   #if ! defined(__GLIBC__)
    GTEST_SKIP() << "the arenas are glibc's";
   #endif
    for (const auto priority : { SingleJobThread::Priority::ordinary, SingleJobThread::Priority::lowered })
    {
        SingleJobThread owner (priority);
        test::HeapChurn churn;
        size_t residentAfterJobKiB = 0;
        owner.run ([&] (const StopToken&)
        {
            churn.writeAndFree();
            residentAfterJobKiB = churn.residentKiB();
        });
        owner.finish();

        // The thread gives them back once it has told its owner.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (churn.residentKiB() > 48 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_GE (residentAfterJobKiB, 128u) << "the freed top was not resident to begin with";
        EXPECT_LE (churn.residentKiB(), 48u) << "of " << residentAfterJobKiB << " KiB";
    }
}

} // namespace vexa
