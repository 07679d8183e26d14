#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// A duration as the sample views and rendered file names show it: "850ms",
// "1.5secs", "2secs", "1m30s". Any thread.
juce::String formatSeconds (double seconds);

} // namespace vexa
