/*
 * XORs each code point with the key letter at its position, the key repeating, then adds offset:
 * 97 with key letter 98 gives 3, written as 259 when offset is 256.
 */
#include "online/scramblePassword.h"

namespace vexa
{

juce::String scramblePassword (const juce::String& text, int offset, const juce::String& key)
{
    juce::String output;

    if (key.isEmpty())
        return output;

    int i = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++i)
    {
        const auto c = (int) p.getAndAdvance();
        const auto k = (int) key[i % key.length()];
        const auto value = offset + (c ^ k);

        if (value > 0 && value <= 0x10ffff)
            output += juce::String::charToString ((juce::juce_wchar) value);
    }

    return output;
}

} // namespace vexa
