/*
 * Tries milliseconds, then minutes with seconds, then plain seconds, and drops other characters
 * before reading a number.
 */
#include "platform/parseSeconds.h"

namespace vexa
{

namespace
{
    const juce::String digits { "0123456789" };
    const juce::String digitsAndPoints { "0123456789." };
} // namespace

double parseSeconds (const juce::String& text)
{
    // Has to come first: 250ms also holds an m and ends in s, so the minutes test would take it.
    if (text.contains ("ms"))
        return text.retainCharacters (digits).getDoubleValue() / 1000.0;

    const auto lower = text.trim().toLowerCase();
    if (lower.containsChar ('m') && lower.endsWithChar ('s'))
    {
        // 1m30.5s gives 1 * 60 + 30.5 = 90.5.
        const auto minutes = lower.upToFirstOccurrenceOf ("m", false, false).getDoubleValue();
        const auto seconds = lower.fromFirstOccurrenceOf ("m", false, false).retainCharacters (digitsAndPoints).getDoubleValue();
        return minutes * 60.0 + seconds;
    }

    return text.retainCharacters (digitsAndPoints).getDoubleValue();
}

} // namespace vexa
