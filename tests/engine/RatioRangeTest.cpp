/*
 * Checks that a ratio outside a range is moved back in by whole octaves, and that 0 is returned
 * when this cannot be done. Folding is compared with fixed cases and with a plain loop of halvings
 * and doublings; the last test shows that transposed equal temperament passes through note pitch
 * unchanged.
 */
#include "engine/NotePitch.h"
#include "engine/RatioRange.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa
{

TEST (RatioRange, FoldsByTheFewestOctavesAndRefusesWhatNoOctaveBringsIn)
{
    constexpr RatioRange range { 0.25, 128.0 };

    struct Case
    {
        double ratio, folded;
    };

    // 1000 is halved three times to 125, because 250 is still above 128, and 0.2 is doubled once
    // to 0.4. Both limits belong to the range.
    const Case cases[] {
        { 1.0, 1.0 },
        { 128.0, 128.0 },
        { 0.25, 0.25 },
        { 256.0, 128.0 },
        { 1000.0, 125.0 },
        { 0.2, 0.4 },
        { 0.0625, 0.25 },
        { 0.1, 0.4 },
        { std::ldexp (1.5, 900), 96.0 },
        { std::ldexp (1.5, -1060), 0.375 }, // a subnormal
        { 0.0, 0.0 },
        { -3.0, 0.0 },
        { std::numeric_limits<double>::infinity(), 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (range.fold (c.ratio), c.folded) << c.ratio;

    // The same as halving and doubling one octave at a time.
    juce::Random random (48);

    for (int i = 0; i < 1000; ++i)
    {
        const auto ratio = std::pow (2.0, random.nextDouble() * 80.0 - 40.0);
        auto stepped = ratio;

        // Dividing or multiplying these values by 2 is exact in binary floating point, so the
        // results can be compared with EXPECT_EQ.
        while (stepped > range.highest)
            stepped /= 2.0;

        while (stepped < range.lowest)
            stepped *= 2.0;

        EXPECT_EQ (range.fold (ratio), stepped) << ratio;
    }
}

TEST (RatioRange, EqualTemperamentIsNeverFoldedWithAnyTranspositionAndKey)
{
    const TuningTable equal;

    for (int note = 0; note < TuningTable::numNotes; ++note)
        for (const auto semitones : { -18.0, -12.5, 0.0, 12.5, 18.0 })
            EXPECT_EQ (NotePitch::of (equal, note, semitones), equal.getRatio (note) * std::pow (2.0, semitones / 12.0))
                << note << " " << semitones;

    // A transposition that gives no finite ratio yields 0.
    EXPECT_EQ (NotePitch::of (equal, 60, std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ (NotePitch::of (equal, 60, std::numeric_limits<double>::quiet_NaN()), 0.0);
}

} // namespace vexa
