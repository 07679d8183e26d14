#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace vexa
{

// Opens web pages in the user's browser. Every link the product opens goes
// through here, so only http and https addresses ever reach the desktop
// (a server-provided "file:" or "javascript:" link is refused), and tests
// can record what would open. Message thread.
class WebPageOpener
{
public:
    using Handler = std::function<void (const juce::String& address)>;

    // False when the address was refused.
    static bool open (const juce::String& address);
    static bool isWebAddress (const juce::String& address);
    // A "mailto:" link, for the desktop's mail program; false for anything else.
    static bool openMail (const juce::String& address);

    // Replaces the desktop's browser until the returned scope ends.
    class ScopedHandler
    {
    public:
        explicit ScopedHandler (Handler handler);
        ~ScopedHandler();

    private:
        Handler previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedHandler)
    };
};

} // namespace vexa
