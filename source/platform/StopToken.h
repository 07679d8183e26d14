#pragma once

#include <atomic>
#include <memory>

namespace vexa
{

// A stop that a job's owner asks for and the job polls, for work on another
// thread that its owner may stop needing before it ends (a long read whose
// answer nobody waits for any more). Copies share one stop. Any thread.
class StopToken
{
public:
    void stop() const noexcept { flag->store (true, std::memory_order_relaxed); }
    bool isStopped() const noexcept { return flag->load (std::memory_order_relaxed); }

private:
    std::shared_ptr<std::atomic<bool>> flag = std::make_shared<std::atomic<bool>> (false);
};

} // namespace vexa
