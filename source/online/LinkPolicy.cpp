/*
 * Cuts links apart as plain text to decide whether they may be followed. isAllowed takes the
 * scheme itself, gets the host from hostOf and, for http alone, hands that host to isLoopbackHost.
 * Nothing is stored and no name is looked up.
 */
#include "online/LinkPolicy.h"

namespace vexa
{

juce::String LinkPolicy::hostOf (const juce::String& url)
{
    const auto afterScheme = url.fromFirstOccurrenceOf ("://", false, false);
    auto authority = afterScheme.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);
    authority = authority.fromLastOccurrenceOf ("@", false, false);

    if (authority.startsWithChar ('['))
        return authority.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
    return authority.upToFirstOccurrenceOf (":", false, false);
}

bool LinkPolicy::isLoopbackHost (const juce::String& host)
{
    const auto lower = host.toLowerCase();
    if (lower == "localhost" || lower == "::1")
        return true;

    const auto parts = juce::StringArray::fromTokens (lower, ".", {});
    // Exactly four parts are needed, so "127.0.0.1.example", which has five, is refused.
    if (parts.size() != 4 || parts[0] != "127")
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || ! part.containsOnly ("0123456789") || part.length() > 3 || part.getIntValue() > 255)
            return false;
    return true;
}

bool LinkPolicy::isAllowed (const juce::String& url)
{
    const auto text = url.trim();
    if (text != url || text.containsAnyOf (" \t\r\n") || ! text.contains ("://"))
        return false;

    const auto scheme = text.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto host = hostOf (text);
    if (host.isEmpty())
        return false;

    if (scheme == "https")
        return true;
    return scheme == "http" && isLoopbackHost (host);
}

} // namespace vexa
