#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The machine's identifier, the same text the framework's unique device id
// gives. Any thread.
//
// The framework's own look-up runs child processes whose pipe it closes twice:
// on another thread than the one that opened it, that second close can take a
// file another thread just opened (the database, the audio driver's files).
// This one reads the same data without that.
juce::String getDeviceIdentity();

} // namespace vexa
