#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace vexa
{

// The preview's attack-decay-sustain-release envelope with fixed times
// (attack 0, decay 0.1 s, sustain 1.0, release 0.1 s). Owned by the sampler;
// used on its rendering thread only.
class PreviewEnvelope
{
public:
    enum State
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    static constexpr double attackSeconds = 0.0;
    static constexpr double decaySeconds = 0.1;
    static constexpr float sustainLevel = 1.0f;
    static constexpr double releaseSeconds = 0.1;
    // The rates are computed once, for this rate, as the product always was.
    static constexpr double rateAtConstruction = 44100.0;

    PreviewEnvelope();

    // Run whenever the envelope drops to idle (reset, end of release, note-off
    // without release). Must not allocate: it runs on the rendering thread.
    std::function<void()> onIdle;

    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    void setGain (float newGain) noexcept { gain = newGain; }
    float getGain() const noexcept { return gain; }

    void noteOn() noexcept;
    void noteOff() noexcept;
    void reset() noexcept;
    float getNextSample() noexcept;
    void applyToBuffer (juce::AudioBuffer<float>& buffer, int startFrame, int numFrames) noexcept;

    State getState() const noexcept { return state; }
    float getValue() const noexcept { return value; }
    bool isReleasing() const noexcept { return state == release; }

private:
    void goIdle() noexcept;

    State state = idle;
    double sampleRate = rateAtConstruction;
    float value = 0.0f;
    float attackRate, decayRate, releaseRate;
    float gain = 1.0f;
};

} // namespace vexa
