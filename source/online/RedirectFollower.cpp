/*
 * Opens a link hop by hop. connect asks makeStream for a stream, connects it, and either hands it
 * back or resolves its Location against the current link and goes round again. The streams are
 * never deleted here, so they stay with whoever supplied makeStream, and connected is non-null
 * only for Result::connected.
 */
#include "online/RedirectFollower.h"

#include "online/LinkPolicy.h"

namespace vexa
{

namespace
{
    juce::String schemeOf (const juce::String& url)
    {
        return url.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    }
} // namespace

bool RedirectFollower::isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

juce::String RedirectFollower::resolve (const juce::String& from, const juce::String& location)
{
    if (location.contains ("://"))
        return location;
    const auto scheme = from.upToFirstOccurrenceOf ("://", true, false);
    const auto rest = from.fromFirstOccurrenceOf ("://", false, false);
    // Also cut at a question mark, for a link whose query directly follows the host.
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);
    // Tested before the single slash, which would match as well: this form names a new host and
    // keeps only the scheme.
    if (location.startsWith ("//"))
        return from.upToFirstOccurrenceOf ("://", false, false) + ":" + location;
    return scheme + authority + (location.startsWithChar ('/') ? location : "/" + location);
}

RedirectFollower::Result RedirectFollower::connect (const juce::String& url, int timeoutMs, const MakeStream& makeStream,
                                                    const std::function<bool()>& shouldStop, juce::WebInputStream*& connected)
{
    connected = nullptr;

    if (! LinkPolicy::isAllowed (url))
        return Result::refused;

    auto current = url;

    for (int redirects = 0;; ++redirects)
    {
        auto* web = makeStream (juce::URL (current));

        if (web == nullptr)
            return Result::stopped;

        web->withConnectionTimeout (timeoutMs);
        web->withNumRedirectsToFollow (0);

        // Cancelling a stream can make connect fail, so a requested stop is told apart from a lost
        // connection.
        if (! web->connect (nullptr))
            return shouldStop() ? Result::stopped : Result::noConnection;

        if (shouldStop())
            return Result::stopped;

        if (! isRedirect (web->getStatusCode()))
        {
            connected = web;
            return Result::connected;
        }

        const auto next = resolve (current, web->getResponseHeaders()["Location"].trim());
        // redirects starts at 0, so with a limit of 5 the sixth redirect is refused.
        if (redirects >= maxRedirects || ! LinkPolicy::isAllowed (next) || schemeOf (next) != schemeOf (current))
            return Result::refused;
        current = next;
    }
}

} // namespace vexa
