#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Which links the online services follow: https, and plain http only to this
// computer's loopback address (the tests' local servers). Applies to every
// link a server hands out (samples, previews, covers, redirects) and to the
// hosts of the settings, so a password or a token never travels in clear and
// no other scheme (ftp, file) reaches the network stack. Any thread.
class LinkPolicy
{
public:
    static bool isAllowed (const juce::String& url);
    static bool isLoopbackHost (const juce::String& host);

    // The host of an absolute link ("https://user@host:port/path" -> "host"); empty when it has none.
    static juce::String hostOf (const juce::String& url);
};

} // namespace vexa
