/*
 * Checks how a preset number turns into the stretcher's option word, and when a preset change is
 * accepted at all. The fixture gives a test its own empty node with a wrapper around it, so a
 * preset reads 0 until one is stored.
 */
#include "state/TimestretcherState.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct TimestretcherStateTest : ::testing::Test
    {
        juce::UndoManager undoManager;
        juce::ValueTree node { TimestretcherState::Ids::TIMESTRETCHER };
        TimestretcherState stretcher { node, &undoManager };
    };
}

TEST_F (TimestretcherStateTest, EachPresetGivesItsRealTimeOptionWord)
{
    struct Case
    {
        int preset;
        int options;
    };

    // 9 lies outside the presets 0 to 2: the number is kept as given, but its options fall back to
    // the word of preset 0.
    for (const auto& c : { Case { 2, 0x5000A01 }, Case { 1, 0x2401 }, Case { 0, 0x1 }, Case { 9, 0x1 } })
    {
        stretcher.setPreset (c.preset);
        EXPECT_EQ (stretcher.getOptions(), c.options) << c.preset;
        EXPECT_EQ (stretcher.getPreset(), c.preset);
    }
}

TEST_F (TimestretcherStateTest, PresetsDoNothingWhileStretchingIsOff)
{
    stretcher.stretchEnabled = false;

    stretcher.setPreset (2);
    stretcher.nextPreset();

    EXPECT_EQ (stretcher.getPreset(), 0);
    EXPECT_EQ (stretcher.getOptions(), 0x1);
    // A refused change must not even store the default.
    EXPECT_FALSE (node.hasProperty (TimestretcherState::Ids::stretchPreset));
}

TEST_F (TimestretcherStateTest, PresetsWrapAroundBothWays)
{
    stretcher.previousPreset();
    EXPECT_EQ (stretcher.getPreset(), 2);

    stretcher.nextPreset();
    EXPECT_EQ (stretcher.getPreset(), 0);

    stretcher.nextPreset();
    EXPECT_EQ (stretcher.getPreset(), 1);
    // 0x400 is also contained in preset 1's word, 0x2401.
    EXPECT_EQ (stretcher.stretchDetector.get(), 0x400);
}

} // namespace vexa
