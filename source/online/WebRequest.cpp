/*
 * Sends one request through a JUCE web stream and collects the reply in a fixed buffer. get, post
 * and getWithToken go through run, which publishes a fresh stream under the lock; readResponse
 * then connects and reads without holding it, so that cancel can get in from another thread. The
 * calling JUCE thread is remembered too, and its stop signal is checked between the blocking
 * calls.
 */
#include "online/WebRequest.h"

#include "online/OnlineSettings.h"

#include <juce_events/juce_events.h>

namespace vexa
{

WebRequest::~WebRequest()
{
    // Keeps out a cancel under way on another thread. The reading thread does not hold the lock,
    // so its request must have ended before.
    const juce::ScopedLock sl (lock);
    stream.reset();
}

juce::String WebRequest::get (const juce::String& url, size_t bufferSize)
{
    return run (url, nullptr, {}, bufferSize);
}

juce::String WebRequest::post (const juce::String& url, const juce::String& body, size_t bufferSize)
{
    return run (url, &body, {}, bufferSize);
}

juce::String WebRequest::getWithToken (const juce::String& url, const juce::String& token, size_t bufferSize)
{
    return run (url, nullptr, "token: " + token, bufferSize);
}

void WebRequest::cancel()
{
    const juce::ScopedLock sl (lock);
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}

bool WebRequest::callerMustStop() const
{
    return callerThread != nullptr && callerThread->threadShouldExit();
}

juce::String WebRequest::run (const juce::String& url, const juce::String* body, const juce::String& extraHeaders, size_t bufferSize)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        jassertfalse; // requests belong on a thread of their own
        return {};
    }

    juce::URL address (url);

    // A null body means GET; an empty one still makes a POST.
    if (body != nullptr)
        address = address.withPOSTData (juce::MemoryBlock (body->toRawUTF8(), body->getNumBytesAsUTF8()));

    {
        const juce::ScopedLock sl (lock);
        callerThread = juce::Thread::getCurrentThread();
        cancelled = false;

        // A thread told to stop before its stream exists never connects.
        if (callerMustStop())
            return {};

        auto next = std::make_unique<juce::WebInputStream> (address, body != nullptr);
        // The previous stream is now in next, which is destroyed before the lock opens, so cancel
        // never meets a stream being destroyed.
        std::swap (stream, next);
    }

    return readResponse (extraHeaders, bufferSize);
}

juce::String WebRequest::readResponse (const juce::String& extraHeaders, size_t bufferSize)
{
    juce::WebInputStream* web = nullptr;
    {
        const juce::ScopedLock sl (lock);

        if (cancelled || stream == nullptr)
            return {};

        web = stream.get();
    }

    // Headers and timeout count only when set before connect.
    if (extraHeaders.isNotEmpty())
        web->withExtraHeaders (extraHeaders);

    web->withConnectionTimeout (OnlineSettings::getRequestTimeoutMs());

    if (! web->connect (nullptr) || callerMustStop() || web->isError())
        return {};

    // One byte of the buffer is the terminating zero.
    const auto capacity = bufferSize > 0 ? bufferSize - 1 : 0;
    // -1 when the length is not known. With the default size 32767 bytes fit, and an announced
    // 32768 fails before any is read.
    const auto announced = web->getTotalLength();

    if (announced > (juce::int64) capacity)
        return {};

    juce::HeapBlock<char> buffer (bufferSize, true);
    size_t bytesRead = 0;

    for (;;)
    {
        if (announced >= 0 && (juce::int64) bytesRead == announced)
            break;

        if (web->isExhausted() || web->isError() || callerMustStop())
            break;

        const auto room = capacity - bytesRead;

        // Only a reply of unknown length gets here: a known one is at most capacity and has left
        // the loop above.
        if (room == 0)
        {
            // Full: the reply fits only if nothing follows.
            char probe = 0;

            if (web->read (&probe, 1) != 0 || ! web->isExhausted())
                return {};

            break;
        }

        const auto wanted = announced >= 0 ? juce::jmin (room, (size_t) announced - bytesRead) : room;
        const auto count = web->read (buffer.get() + bytesRead, (int) juce::jmin (wanted, (size_t) std::numeric_limits<int>::max()));

        if (count < 0 || callerMustStop() || web->isError())
            break;

        bytesRead += (size_t) count;

        if (count == 0 && web->isExhausted())
            break;
    }

    // A reply that broke off before its announced length is dropped, not passed on as half a
    // document.
    if (callerMustStop() || web->isError() || (announced >= 0 && (juce::int64) bytesRead < announced))
        return {};

    // The text ends at the first zero byte, if there is one.
    const auto length = strnlen (buffer.get(), bytesRead);

    if (! juce::CharPointer_UTF8::isValidString (buffer.get(), (int) length))
        return {};

    return juce::String::fromUTF8 (buffer.get(), (int) length);
}

juce::String WebRequest::escapeUrlPath (const juce::String& url)
{
    const auto slashes = url.indexOf ("//");

    if (slashes < 0)
        return url;

    const auto prefix = url.substring (0, slashes + 2);
    const auto rest = url.substring (slashes + 2);

    if (rest.isEmpty())
        return url;

    // "host:8080/a b/c+d" becomes "host:8080/a%20b/c+d": the plus is escaped to "%2B" with the
    // rest and put back at the end.
    auto segments = juce::StringArray::fromTokens (rest, "/", {});

    // The host and its port are not a path: escaping them breaks "host:8080".
    for (int i = 1; i < segments.size(); ++i)
        segments.set (i, juce::URL::addEscapeChars (segments[i], false));

    return (prefix + segments.joinIntoString ("/")).replace ("%2B", "+");
}

} // namespace vexa
