#include "platform/SingleJobThread.h"

namespace vexa
{

SingleJobThread::~SingleJobThread()
{
    finish();
}

void SingleJobThread::run (std::function<void()> job)
{
    finish();
    thread = std::thread (std::move (job));
}

void SingleJobThread::finish()
{
    if (thread.joinable())
        thread.join();
}

} // namespace vexa
