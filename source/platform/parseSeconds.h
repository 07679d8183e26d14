#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// A typed duration in seconds, read the way the fade fields show it: "250ms",
// "1.5secs", "1m30.5s"; a bare number is seconds ("2m" alone reads as 2).
// Text without digits reads as 0. Any thread.
double parseSeconds (const juce::String& text);

} // namespace vexa
