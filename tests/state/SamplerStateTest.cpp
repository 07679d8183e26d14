/*
 * Checks the sampler settings, which are properties of a ValueTree node read and written through
 * typed members, and the change messages they send. Each test starts with an empty node, so an
 * unset property reads as its default. Messages arrive later on the message loop, which is why
 * tests flush it or let a counter settle before comparing.
 */
#include "state/SamplerState.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct SamplerStateTest : ::testing::Test
    {
        juce::UndoManager undoManager;
        juce::ValueTree node { SamplerState::Ids::SAMPLER };
        SamplerState sampler { node, &undoManager };
    };
}

TEST_F (SamplerStateTest, MidiPlaybackModeTextReadsAsANumberAndAnythingElseIsStop)
{
    struct Case
    {
        const char* text;
        int mode;
    };

    // The last text is not a known mode and reads as 2, the same as stop.
    for (const auto& c : { Case { "MIDI_MODE_LOOP", 0 }, Case { "MIDI_MODE_FULL", 1 }, Case { "MIDI_MODE_STOP", 2 },
                           Case { "MIDI_MODE_PINGPONG", 2 } })
    {
        sampler.midiPlaybackMode = c.text;
        EXPECT_EQ (sampler.getMidiPlaybackMode(), c.mode) << c.text;
    }
}

TEST_F (SamplerStateTest, SettingAnUnknownMidiPlaybackModeWritesNothing)
{
    sampler.setMidiPlaybackMode (1);
    EXPECT_EQ (sampler.midiPlaybackMode.get(), "MIDI_MODE_FULL");

    // 3 and -1 lie just outside the modes 0 to 2, so the stored text must survive both calls.
    sampler.setMidiPlaybackMode (3);
    sampler.setMidiPlaybackMode (-1);
    EXPECT_EQ (sampler.midiPlaybackMode.get(), "MIDI_MODE_FULL");
}

TEST_F (SamplerStateTest, TransposeSplitsTowardZero)
{
    // Truncation gives -1 and -0.25; rounding down would give -2 and 0.75. Both parts keep the
    // sign of the amount.
    sampler.transposeAmount = -1.25f;
    EXPECT_EQ (sampler.getTranspose().semitones, -1);
    EXPECT_FLOAT_EQ (sampler.getTranspose().fraction, -0.25f);

    sampler.transposeAmount = 2.5f;
    EXPECT_EQ (sampler.getTranspose().semitones, 2);
    EXPECT_FLOAT_EQ (sampler.getTranspose().fraction, 0.5f);
}

TEST_F (SamplerStateTest, PreviewPlayingIsAnnouncedOnlyWhenItChanges)
{
    test::ChangeCounter changes { sampler };

    sampler.setPreviewPlaying (false);
    EXPECT_EQ (changes.settle(), 0);

    sampler.setPreviewPlaying (true);
    EXPECT_TRUE (sampler.isPreviewPlaying());
    EXPECT_EQ (changes.settle(), 1);
    // The preview flag lives outside the node, so it is not stored with the settings.
    EXPECT_FALSE (node.hasProperty ("previewPlaying"));
}

TEST_F (SamplerStateTest, RefreshReturnsToDefaultsWithOneMessage)
{
    sampler.transposeAmount = 3.0f;
    sampler.useNormalise = true;
    // Delivers the messages of the two assignments, so the counter sees only what refresh() sends.
    test::flushMessages();
    test::ChangeCounter changes { sampler };

    sampler.refresh();

    EXPECT_EQ (node.getNumProperties(), 0);
    EXPECT_EQ (sampler.transposeAmount.get(), 0.0f);
    EXPECT_EQ (changes.settle(), 1);
}

} // namespace vexa
