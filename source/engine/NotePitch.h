#pragma once

#include "engine/RatioRange.h"
#include "engine/TuningTable.h"

namespace vexa
{

// The pitch a note plays at, relative to the sample's own: the tuning's ratio
// for the note shifted by semitones (key and transposition). A scale with few
// degrees per period reaches far past any audible pitch across 128 notes, so
// the pitch is folded by octaves into eight octaves either side of the
// sample's own: wider than equal temperament reaches with every transposition
// and key, so those notes are never moved. Any thread; plain arithmetic.
class NotePitch
{
public:
    static constexpr RatioRange range { 1.0 / 256.0, 256.0 };

    // 0 when the note has no pitch to play (a ratio that is not a positive
    // finite number): the engine leaves such a note silent.
    static double of (const TuningTable& tuning, int note, double semitones) noexcept;
};

} // namespace vexa
