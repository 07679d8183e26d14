#pragma once

#include "online/WebRequest.h"

#include <functional>

namespace vexa
{

// A thread that runs one request per start and calls back when the reply is
// in. The owner sets the inputs and starts it, and reads reply only after
// onFinished has run; onFinished runs on this thread. Destroying or
// cancelling it ends the request in flight.
class RequestThread : public juce::Thread
{
public:
    RequestThread (const juce::String& threadName, size_t bufferSizeToUse);
    ~RequestThread() override;

    // The owner's thread: ends the request in flight, then stops the thread.
    void cancel();

    juce::String url;
    juce::String reply;
    std::function<void()> onFinished;
    WebRequest webRequest;
    size_t bufferSize;

    static constexpr int stopTimeoutMs = 10000;

protected:
    virtual juce::String request() = 0;

private:
    void run() override;
};

} // namespace vexa
