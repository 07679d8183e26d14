#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// A version text of the plug-in, as the software site publishes it
// ("1.5.2", "1.6.0.beta2"), and the number it compares by. Copied by value.
struct AppVersion
{
    juce::String text;
    // The text split at each dot once every "beta" is gone; empty pieces kept.
    juce::StringArray parts;
    // major × 100000 + minor × 1000 + patch.
    int code = 0;
    bool beta = false;
    int betaNumber = 0;

    void parse (const juce::String& versionText);
    juce::String toString() const;

    // The leading decimal integer of a piece (blanks and a sign allowed), 0
    // without one; a value beyond the int range stops at its end.
    static int leadingInteger (const juce::String& piece);
};

} // namespace vexa
