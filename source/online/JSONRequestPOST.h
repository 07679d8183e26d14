#pragma once

#include "online/RequestThread.h"

namespace vexa
{

// Posts body to url on its own thread.
class JSONRequestPOST : public RequestThread
{
public:
    using RequestThread::RequestThread;
    ~JSONRequestPOST() override { cancel(); }

    juce::String body;

private:
    juce::String request() override { return webRequest.post (url, body, bufferSize); }
};

} // namespace vexa
