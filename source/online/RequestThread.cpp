#include "online/RequestThread.h"

namespace vexa
{

RequestThread::RequestThread (const juce::String& threadName, size_t bufferSizeToUse)
    : juce::Thread (threadName),
      bufferSize (bufferSizeToUse)
{
}

RequestThread::~RequestThread()
{
    cancel();
}

void RequestThread::cancel()
{
    // The flag first: a request that has not made its stream yet sees it.
    signalThreadShouldExit();
    webRequest.cancel();
    stopThread (stopTimeoutMs);
}

void RequestThread::run()
{
    reply = request();

    if (onFinished)
        onFinished();
}

} // namespace vexa
