#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// Connects to a link the way every download of outside data does: the
// framework follows no redirect itself; each is followed here, one by one,
// at most maxRedirects, each checked by the LinkPolicy and never to another
// scheme, so no hop reaches a link the policy refuses. Any thread.
class RedirectFollower
{
public:
    enum class Result
    {
        connected,     // a reply that is no redirect; its status is the caller's to check
        refused,       // a link, or a redirect, outside the policy or past the limit
        noConnection,  // the server could not be reached
        stopped        // the caller asked to stop
    };

    // Makes the stream for one hop; the caller may keep it to cancel it from
    // another thread. Null stops the connection.
    using MakeStream = std::function<juce::WebInputStream* (const juce::URL& url)>;

    // The last hop's stream, made by makeStream, is connected and its status
    // known when the result is connected.
    static Result connect (const juce::String& url, int timeoutMs, const MakeStream& makeStream,
                           const std::function<bool()>& shouldStop, juce::WebInputStream*& connected);

    // A Location header against the link it answered: absolute, or a path on the same host.
    static juce::String resolve (const juce::String& from, const juce::String& location);
    static bool isRedirect (int status);

    static constexpr int maxRedirects = 5;
};

} // namespace vexa
