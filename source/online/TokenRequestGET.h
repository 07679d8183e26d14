#pragma once

#include "online/RequestThread.h"

namespace vexa
{

// Gets url with the "token" header on its own thread.
class TokenRequestGET : public RequestThread
{
public:
    using RequestThread::RequestThread;
    ~TokenRequestGET() override { cancel(); }

    juce::String token;

private:
    juce::String request() override { return webRequest.getWithToken (url, token, bufferSize); }
};

} // namespace vexa
