#include "database/PartedScan.h"

#include "platform/currentCpu.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace vexa
{

// Shared with the workers' jobs, which may start after the scan has ended:
// they then find no part left and touch nothing else.
struct PartedScan::Progress
{
    std::atomic<size_t> next { 0 };
    size_t parts = 0;
    const std::function<void (size_t)>* part = nullptr;

    // The core the caller last took a part on.
    std::atomic<int> callerCpu { -1 };

    std::mutex lock;
    std::condition_variable finished;
    size_t doneByWorkers = 0;
    std::exception_ptr failure;

    // Every part taken counts as done, failed or not: the caller waits for
    // them all before it rethrows the first failure. A worker running on the
    // caller's core has taken it from the caller (woken there, the scheduler
    // lets it run first), and would make the caller wait out its time on the
    // core: it leaves the parts not begun to the caller.
    size_t takeParts (bool byCaller)
    {
        size_t ran = 0;
        for (;; ++ran)
        {
            if (byCaller)
                callerCpu.store (currentCpu(), std::memory_order_relaxed);
            else if (const auto cpu = currentCpu(); cpu >= 0 && cpu == callerCpu.load (std::memory_order_relaxed))
                break;

            const auto i = next.fetch_add (1);
            if (i >= parts)
                break;

            try
            {
                (*part) (i);
            }
            catch (...)
            {
                const std::lock_guard<std::mutex> hold (lock);
                if (failure == nullptr)
                    failure = std::current_exception();
            }
        }
        return ran;
    }
};

void PartedScan::run (size_t parts, const std::function<void (size_t)>& part)
{
    if (parts <= 1)
    {
        if (parts == 1)
            part (0);
        return;
    }

    auto progress = std::make_shared<Progress>();
    progress->parts = parts;
    progress->part = &part;
    progress->callerCpu = currentCpu();

    for (size_t h = 0; h < std::min (helpers, parts - 1); ++h)
        workers->start ([progress]
                        {
                            if (const auto ran = progress->takeParts (false); ran > 0)
                            {
                                const std::lock_guard<std::mutex> hold (progress->lock);
                                progress->doneByWorkers += ran;
                                progress->finished.notify_one();
                            } });

    // The workers' parts read what the caller's frame holds: it waits for
    // every part begun, however the scan ends.
    const auto own = progress->takeParts (true);

    std::unique_lock<std::mutex> hold (progress->lock);
    progress->finished.wait (hold, [&] { return progress->doneByWorkers + own >= parts; });

    if (progress->failure != nullptr)
        std::rethrow_exception (progress->failure);
}

} // namespace vexa
