#pragma once

#include "engine/TuningTable.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace vexa
{

class MainLog;

// A scale read from a Scala ".scl" file: the unison, the degrees in file
// order and the period that ended the list. Any thread; one object per user.
struct ScalaScale
{
    // Unison plus up to 127 degrees; one more slot holds the period.
    static constexpr int maxCount = 128;
    static constexpr double defaultPeriod = 2.0;
    // Eight octaves: raised to the 127 periods of a one-degree scale it is
    // still a double.
    static constexpr double maxPeriod = 256.0;
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;

    int count = 1;
    std::array<double, maxCount + 1> ratios {};
    // Whether a pitch of 2.0 or more ended the list (it is then ratios[count]).
    bool periodRead = false;

    // Why a file was refused or held no degrees; empty when it was read.
    juce::String problem;

    // Reads the file into this scale. True when degrees besides the unison were
    // read. A file with more pitches than slots, or with a pitch that is not a
    // positive finite ratio, is refused: false, problem set, the scale unchanged.
    bool parseFile (const juce::File& file);
    bool parseText (const juce::MemoryBlock& bytes);

    // One pitch line as a ratio: cents when it has a "." after its first
    // character, a fraction when it has a "/", else a whole number. 0 when it
    // can't be read (and for a zero numerator or denominator).
    static double parsePitch (const juce::String& line);

    // The table for this scale; equal temperament below three degrees.
    TuningTable makeTuning() const;

    double getPeriod() const noexcept;
};

// Reads a scale file and builds its table. Nothing (and one log line) when the
// file was refused, so the caller keeps the tuning it has; a file without
// degrees (comments only, count 0) gives equal temperament.
std::optional<TuningTable> loadScalaTuning (ScalaScale& scale, const juce::File& file, MainLog& log);

} // namespace vexa
