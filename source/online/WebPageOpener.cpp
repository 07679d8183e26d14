/*
 * Checks an address by its scheme, then hands the trimmed text to one process-wide handler, or to
 * the default browser while none is set. A ScopedHandler moves the current handler aside and puts
 * it back when it ends, so nested scopes must end in reverse order.
 */
#include "online/WebPageOpener.h"

namespace vexa
{

namespace
{
    WebPageOpener::Handler& currentHandler()
    {
        static WebPageOpener::Handler handler;
        return handler;
    }

    void deliver (const juce::String& address)
    {
        if (auto& handler = currentHandler(); handler != nullptr)
            handler (address);
        else
            juce::URL (address).launchInDefaultBrowser();
    }
} // namespace

bool WebPageOpener::isWebAddress (const juce::String& address)
{
    const auto trimmed = address.trim();
    const auto scheme = trimmed.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    return (scheme == "http" || scheme == "https") && trimmed.substring (scheme.length()).startsWith ("://")
           && trimmed.length() > scheme.length() + 3;
}

bool WebPageOpener::open (const juce::String& address)
{
    if (! isWebAddress (address))
        return false;

    deliver (address.trim());
    return true;
}

bool WebPageOpener::openMail (const juce::String& address)
{
    if (! address.trim().startsWithIgnoreCase ("mailto:"))
        return false;

    deliver (address.trim());
    return true;
}

WebPageOpener::ScopedHandler::ScopedHandler (Handler handler)
    : previous (std::move (currentHandler()))
{
    currentHandler() = std::move (handler);
}

WebPageOpener::ScopedHandler::~ScopedHandler()
{
    currentHandler() = std::move (previous);
}

} // namespace vexa
