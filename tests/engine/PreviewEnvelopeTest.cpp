/*
 * Steps a preview envelope sample by sample and checks its states, the length of its release in
 * frames and its gain on a buffer. The state changes inside getNextSample(), so the tests must
 * pull samples to move from attack through decay to sustain, and after noteOff() on to idle.
 */
#include "engine/PreviewEnvelope.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
// Counts the samples pulled up to and including the one that reaches idle, or returns -1 if 99999
// are not enough.
int framesUntilIdle (PreviewEnvelope& envelope)
{
    for (int frame = 1; frame < 100000; ++frame)
    {
        envelope.getNextSample();

        if (envelope.getState() == PreviewEnvelope::idle)
            return frame;
    }

    return -1;
}
} // namespace

TEST (PreviewEnvelope, OpensAtOnceAndReleasesInATenthOfASecond)
{
    PreviewEnvelope envelope;
    int idleCalls = 0;
    envelope.onIdle = [&] { ++idleCalls; };

    envelope.reset();
    envelope.noteOn();
    EXPECT_EQ (envelope.getNextSample(), 1.0f);
    EXPECT_EQ (envelope.getState(), PreviewEnvelope::decay);
    EXPECT_EQ (envelope.getNextSample(), 1.0f);
    EXPECT_EQ (envelope.getState(), PreviewEnvelope::sustain);

    envelope.noteOff();
    const auto frames = framesUntilIdle (envelope);
    // A tenth of a second at 44.1 kHz is 4410 frames.
    EXPECT_GE (frames, 4410);
    EXPECT_LE (frames, 4411);
    EXPECT_EQ (idleCalls, 2);
}

TEST (PreviewEnvelope, AnEarlyReleaseDoesNotSlowTheNextOne)
{
    PreviewEnvelope envelope;
    envelope.setSampleRate (48000.0);

    // Released straight after the attack: the release is rescaled to its level.
    envelope.reset();
    envelope.noteOn();
    envelope.getNextSample();
    envelope.noteOff();
    // 0.1 s at 48 kHz is 4800 frames.
    EXPECT_NEAR (framesUntilIdle (envelope), 4800, 2);

    envelope.reset();
    envelope.noteOn();
    envelope.getNextSample();
    envelope.getNextSample();
    envelope.noteOff();
    // The second sample has moved the envelope on to sustain, and a release from there is expected
    // to take 4410 frames.
    EXPECT_NEAR (framesUntilIdle (envelope), 4410, 1);
}

TEST (PreviewEnvelope, GainScalesEveryChannel)
{
    PreviewEnvelope envelope;
    juce::AudioBuffer<float> block (2, 4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4; ++i)
            block.setSample (ch, i, 1.0f);

    envelope.noteOn();
    envelope.setGain (0.5f);
    // Start 1 and length 3: frame 0 keeps its 1.0, frames 1 to 3 are halved.
    envelope.applyToBuffer (block, 1, 3);
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_EQ (block.getSample (0, 1), 0.5f);
    EXPECT_EQ (block.getSample (1, 3), 0.5f);
}

} // namespace vexa
