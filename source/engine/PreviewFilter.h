#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vexa
{

// A two-channel high-pass or low-pass filter, first order (6 dB per octave) or
// second order with Q (12 dB per octave), using the framework's coefficient
// formulas. Coefficients are computed in place: nothing is allocated, so the
// rendering thread may change them every block. Memory carries over blocks.
class PreviewFilter
{
public:
    enum Type
    {
        highPass,
        lowPass
    };

    static constexpr int maxChannels = 2;

    explicit PreviewFilter (Type filterType) noexcept : type (filterType) {}

    void setCoefficients (float cutoffHz, double sampleRate, float q, bool steep) noexcept;
    void reset() noexcept;
    // Runs first, then second, over the frames in one pass, each with its own
    // arithmetic: the four recursions (two filters, two channels) overlap in
    // the processor instead of each waiting on its previous sample alone.
    static void processInSeries (PreviewFilter& first, PreviewFilter& second, juce::AudioBuffer<float>& buffer,
                                 int startFrame, int numFrames) noexcept;

    // b0, b1, b2, a1, a2 divided by a0.
    const float* getCoefficients() const noexcept { return coefficients; }

private:
    Type type;
    float coefficients[5] { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    float state[maxChannels][2] {};
};

} // namespace vexa
