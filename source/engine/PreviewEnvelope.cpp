/*
 * Scales audio by a level that moves in straight lines through attack, decay, sustain and release.
 * noteOn and noteOff choose the stage, getNextSample moves the level one frame on, and
 * applyToBuffer multiplies the channels by it and the gain. Each later return to idle goes through
 * goIdle, which runs the callback.
 */
#include "engine/PreviewEnvelope.h"

namespace vexa
{

namespace
{
float rateFor (double seconds)
{
    // A time of 0 gives a step of 1, the full range in one frame; 0.1 s gives 1 / 4410 per frame.
    return seconds > 0.0 ? (float) (1.0 / (seconds * PreviewEnvelope::rateAtConstruction)) : 1.0f;
}
} // namespace

PreviewEnvelope::PreviewEnvelope()
    : attackRate (rateFor (attackSeconds)),
      decayRate (rateFor (decaySeconds)),
      releaseRate (rateFor (releaseSeconds))
{
}

void PreviewEnvelope::noteOn() noexcept
{
    // A release from another stage rescales the rate; every note starts afresh.
    releaseRate = rateFor (releaseSeconds);

    // The value is kept, so a new note starts from the current level. With an attack step of 1 the
    // first frame reaches 1 and enters decay, which the next frame leaves for sustain.
    if (attackRate > 0.0f)
        state = attack;
    else if (decayRate > 0.0f)
        state = decay;
    else
        state = sustain;
}

void PreviewEnvelope::noteOff() noexcept
{
    if (state == idle)
        return;

    if (releaseRate > 0.0f)
    {
        // Falls from the current value to 0 in the release time: 0.5 at 48000 Hz takes 4800
        // frames. A value of 0 gives a step of 0, and the next frame still goes idle because the
        // test there is <= 0.
        if (state != sustain)
            releaseRate = value / (float) (releaseSeconds * sampleRate);

        state = release;
        return;
    }

    value = 0.0f;
    goIdle();
}

void PreviewEnvelope::reset() noexcept
{
    value = 0.0f;
    goIdle();
}

void PreviewEnvelope::goIdle() noexcept
{
    state = idle;

    // Calling an empty std::function throws, which would end the program inside a noexcept method.
    if (onIdle)
        onIdle();
}

float PreviewEnvelope::getNextSample() noexcept
{
    switch (state)
    {
        case idle:
            return 0.0f;

        case attack:
            value += attackRate;

            if (value >= 1.0f)
            {
                if (decayRate > 0.0f)
                {
                    value = 1.0f;
                    state = decay;
                }
                else
                {
                    value = sustainLevel;
                    state = sustain;
                }
            }
            break;

        case decay:
            value -= decayRate;

            if (value <= sustainLevel)
            {
                value = sustainLevel;
                state = sustain;
            }
            break;

        case sustain:
            value = sustainLevel;
            break;

        case release:
            value -= releaseRate;

            if (value <= 0.0f)
            {
                value = 0.0f;
                goIdle();
            }
            break;
    }

    return value;
}

void PreviewEnvelope::applyToBuffer (juce::AudioBuffer<float>& buffer, int startFrame, int numFrames) noexcept
{
    const auto channels = buffer.getNumChannels();
    auto* const* data = buffer.getArrayOfWritePointers();

    // Sustaining, every frame's level is the same until the next note-off.
    if (state == sustain && numFrames > 0)
    {
        value = sustainLevel;

        for (int channel = 0; channel < channels; ++channel)
            juce::FloatVectorOperations::multiply (data[channel] + startFrame, sustainLevel * gain, numFrames);

        return;
    }

    // Frames are the outer loop so that the envelope advances once per frame, however many
    // channels share the level.
    for (int frame = startFrame; frame < startFrame + numFrames; ++frame)
    {
        const auto level = getNextSample() * gain;

        for (int channel = 0; channel < channels; ++channel)
            data[channel][frame] *= level;
    }
}

} // namespace vexa
