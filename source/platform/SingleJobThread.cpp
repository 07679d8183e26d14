#include "platform/SingleJobThread.h"

namespace vexa
{

SingleJobThread::~SingleJobThread()
{
    stop();
    finish();
}

void SingleJobThread::run (std::function<void (const StopToken&)> job)
{
    finish();
    jobStop = StopToken();
    thread = std::thread ([job = std::move (job), stop = jobStop] { job (stop); });
}

void SingleJobThread::finish()
{
    if (thread.joinable())
        thread.join();
}

} // namespace vexa
