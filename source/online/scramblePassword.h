#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The reversible scramble in which older versions kept a remembered password
// in settings.xml: each code point XOR a key letter, shifted by offset (+256
// to write, -256 to read). Only ever used now to read such a password once
// and move it to the secret store. key: lower-case ASCII letters.
juce::String scramblePassword (const juce::String& text, int offset, const juce::String& key);

} // namespace vexa
