#include "database/PartedScan.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#if defined(__linux__)
 #include "support/ProcessThreads.h"
#endif

namespace vexa
{

namespace
{
    // A part that holds its core for a while, as a scan of many names does.
    void spinFor (std::chrono::microseconds time)
    {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until)
        {
        }
    }

    // Which thread ran each part of a scan.
    struct PartRecord
    {
        explicit PartRecord (size_t parts) : ranOn (parts) {}

        std::vector<std::thread::id> ranOn;
        std::atomic<int> runs { 0 };

        std::function<void (size_t)> part (std::chrono::microseconds time)
        {
            return [this, time] (size_t i)
            {
                ranOn[i] = std::this_thread::get_id();
                ++runs;
                spinFor (time);
            };
        }
    };
}

TEST (PartedScan, EveryPartRunsOnceAndTheCallerReturnsWhenAllHave)
{
    for (const size_t parts : { (size_t) 0, (size_t) 1, (size_t) 2, (size_t) 40 })
    {
        PartedScan scan;
        PartRecord record (parts);
        scan.run (parts, record.part (std::chrono::microseconds (200)));

        EXPECT_EQ (record.runs.load(), (int) parts) << parts << " parts";
        for (size_t i = 0; i < parts; ++i)
            EXPECT_NE (record.ranOn[i], std::thread::id()) << "part " << i << " of " << parts;
    }
}

TEST (PartedScan, AFailingPartStillLetsEveryOtherRunAndReachesTheCaller)
{
    PartedScan scan;
    std::atomic<int> runs { 0 };
    EXPECT_THROW (scan.run (20, [&runs] (size_t i)
                            {
                                ++runs;
                                spinFor (std::chrono::microseconds (100));
                                if (i == 3)
                                    throw std::runtime_error ("part 3");
                            }),
                  std::runtime_error);
    EXPECT_EQ (runs.load(), 20);
}

#if defined(__linux__)
// With one core for every thread of the process, the worker can only run by
// taking the caller's core, and the caller would wait out the worker's time
// on it for parts it could have run itself: the worker begins none.
TEST (PartedScan, AWorkerOnTheCallersCoreLeavesThePartsToTheCaller)
{
    // The workers are the process's: made before, or by this scan (then
    // with the caller's cores). Every thread is held to the caller's core.
    cpu_set_t before;
    ASSERT_EQ (sched_getaffinity (0, sizeof (before), &before), 0);
    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (sched_getcpu(), &one);
    std::vector<std::pair<pid_t, cpu_set_t>> restore;
    for (const auto id : test::threadIdsOfThisProcess())
    {
        cpu_set_t was;
        if (sched_getaffinity (id, sizeof (was), &was) == 0 && sched_setaffinity (id, sizeof (one), &one) == 0)
            restore.emplace_back (id, was);
    }

    PartedScan scan;
    constexpr size_t parts = 40;
    PartRecord record (parts);
    // Longer than a time slice: a worker that takes the core runs parts.
    scan.run (parts, record.part (std::chrono::microseconds (500)));

    // Threads made meanwhile took the one core from their maker.
    for (const auto id : test::threadIdsOfThisProcess())
        sched_setaffinity (id, sizeof (before), &before);
    for (const auto& [id, was] : restore)
        sched_setaffinity (id, sizeof (was), &was);

    int byWorkers = 0;
    for (const auto& ranOn : record.ranOn)
        byWorkers += ranOn != std::this_thread::get_id() ? 1 : 0;
    EXPECT_EQ (record.runs.load(), (int) parts);
    EXPECT_EQ (byWorkers, 0) << "of " << parts << " parts, run by a worker on the caller's core";
}
#endif

} // namespace vexa
