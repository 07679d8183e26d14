/*
 * Chooses the form by length: whole milliseconds below one second, minutes and seconds above
 * sixty, seconds in between.
 */
#include "platform/formatSeconds.h"

#include <cmath>

namespace vexa
{

namespace
{
// Fixed decimals with trailing zeros dropped, then a bare trailing point.
juce::String trimmedDecimals (double value, int decimals)
{
    auto text = juce::String (value, decimals);

    if (text.containsChar ('.'))
    {
        while (text.endsWithChar ('0'))
            text = text.dropLastCharacters (1);

        if (text.endsWithChar ('.'))
            text = text.dropLastCharacters (1);
    }

    return text;
}
} // namespace

juce::String formatSeconds (double seconds)
{
    // The cast cuts off the fraction: 0.9996 gives 999ms.
    if (seconds < 1.0)
        return juce::String ((juce::int64) (seconds * 1000.0)) + "ms";

    // Exactly 60 is not above the limit and reads 60secs; 90 splits into 1 and 30.0, giving 1m30s.
    if (seconds > 60.0)
    {
        const auto minutes = std::floor (seconds / 60.0);
        return juce::String ((juce::int64) minutes) + "m" + trimmedDecimals (seconds - 60.0 * minutes, 1) + "s";
    }

    return trimmedDecimals (seconds, 2) + "secs";
}

} // namespace vexa
