#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{

// One HTTP request at a time for its owner, read into a buffer of a size the
// caller gives, answering the reply body or an empty text on any failure. A
// request runs on the calling thread; another thread may cancel it. On the
// message thread every request answers empty at once: the network never
// blocks the interface. A reply that would not fit the buffer (with its
// terminating zero) fails whole rather than being cut.
class WebRequest
{
public:
    WebRequest() = default;
    ~WebRequest();

    static constexpr size_t defaultBufferSize = 32768;

    juce::String get (const juce::String& url, size_t bufferSize = defaultBufferSize);
    juce::String post (const juce::String& url, const juce::String& body, size_t bufferSize = defaultBufferSize);
    juce::String getWithToken (const juce::String& url, const juce::String& token, size_t bufferSize = defaultBufferSize);

    // Any thread. Ends the request in flight (its read answers at once, empty)
    // and any request that has not reached the network yet. Does nothing when
    // no request was ever made.
    void cancel();

    // Percent-escapes each path segment of a link; the scheme and the host
    // (with its port) stay as written, and "%2B" goes back to a plus sign.
    static juce::String escapeUrlPath (const juce::String& url);

private:
    juce::String run (const juce::String& url, const juce::String* body, const juce::String& extraHeaders, size_t bufferSize);
    juce::String readResponse (const juce::String& extraHeaders, size_t bufferSize);
    bool callerMustStop() const;

    juce::CriticalSection lock;
    std::unique_ptr<juce::WebInputStream> stream;
    juce::Thread* callerThread = nullptr;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (WebRequest)
};

} // namespace vexa
