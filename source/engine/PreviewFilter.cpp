#include "engine/PreviewFilter.h"

#include <cmath>

namespace vexa
{

void PreviewFilter::setCoefficients (float cutoffHz, double sampleRate, float q, bool steep) noexcept
{
    if (! (sampleRate > 0.0))
        return;

    // Below Nyquist, or tan() runs away.
    const auto f = juce::jlimit (1.0f, (float) (sampleRate * 0.499), cutoffHz);
    const auto n = std::tan (juce::MathConstants<float>::pi * f / (float) sampleRate);
    const auto safeQ = std::max (q, 0.01f);
    float b0, b1, b2 = 0.0f, a0, a1, a2 = 0.0f;

    if (! steep)
    {
        b0 = type == highPass ? 1.0f : n;
        b1 = type == highPass ? -1.0f : n;
        a0 = n + 1.0f;
        a1 = n - 1.0f;
    }
    else if (type == highPass)
    {
        const auto c = 1.0f / (1.0f + n / safeQ + n * n);
        b0 = c;
        b1 = -2.0f * c;
        b2 = c;
        a0 = 1.0f;
        a1 = 2.0f * c * (n * n - 1.0f);
        a2 = c * (1.0f - n / safeQ + n * n);
    }
    else
    {
        const auto m = 1.0f / n;
        const auto c = 1.0f / (1.0f + m / safeQ + m * m);
        b0 = c;
        b1 = 2.0f * c;
        b2 = c;
        a0 = 1.0f;
        a1 = 2.0f * c * (1.0f - m * m);
        a2 = c * (1.0f - m / safeQ + m * m);
    }

    coefficients[0] = b0 / a0;
    coefficients[1] = b1 / a0;
    coefficients[2] = b2 / a0;
    coefficients[3] = a1 / a0;
    coefficients[4] = a2 / a0;
}

void PreviewFilter::reset() noexcept
{
    for (auto& channel : state)
        channel[0] = channel[1] = 0.0f;
}

void PreviewFilter::process (juce::AudioBuffer<float>& buffer, int startFrame, int numFrames) noexcept
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
    const auto channels = std::min (buffer.getNumChannels(), maxChannels);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* data = buffer.getWritePointer (channel, startFrame);
        auto s1 = state[channel][0];
        auto s2 = state[channel][1];

        // Transposed direct form II.
        for (int i = 0; i < numFrames; ++i)
        {
            const auto in = data[i];
            const auto out = b0 * in + s1;
            s1 = b1 * in - a1 * out + s2;
            s2 = b2 * in - a2 * out;
            data[i] = out;
        }

        state[channel][0] = s1;
        state[channel][1] = s2;
    }
}

} // namespace vexa
