/*
 * Filters a block through two low-pass or high-pass stages, each of first or second order.
 * setCoefficients stores a design divided by a0, and processInSeries copies coefficients and state
 * into local sections, runs each sample through both and writes the state back, so the next block
 * continues where this one ended. reset clears that state and keeps the coefficients.
 */
#include "engine/PreviewFilter.h"

#include <cmath>

namespace vexa
{

void PreviewFilter::setCoefficients (float cutoffHz, double sampleRate, float q, bool steep) noexcept
{
    // Written as a negation so that NaN is turned away too.
    if (! (sampleRate > 0.0))
        return;

    // Below Nyquist, or tan() runs away.
    const auto f = juce::jlimit (1.0f, (float) (sampleRate * 0.499), cutoffHz);
    const auto n = std::tan (juce::MathConstants<float>::pi * f / (float) sampleRate);
    // Keeps the divisions by q below finite when q is zero or negative.
    const auto safeQ = std::max (q, 0.01f);
    float b0, b1, b2 = 0.0f, a0, a1, a2 = 0.0f;

    if (! steep)
    {
        // At a quarter of the sample rate n is 1, so the low-pass becomes b0 = b1 = 0.5 with a1 =
        // 0 after the division by a0.
        b0 = type == highPass ? 1.0f : n;
        b1 = type == highPass ? -1.0f : n;
        a0 = n + 1.0f;
        a1 = n - 1.0f;
    }
    else if (type == highPass)
    {
        // c already carries the normalisation, so a0 is 1. The b values add up to 0, which blocks
        // a constant input.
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
        // The b values add up to 4c, and so does 1 + a1 + a2, so a constant passes at gain 1.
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

namespace
{
    // One filter on one channel: transposed direct form II.
    struct Section
    {
        float b0, b1, b2, a1, a2;
        float s1, s2;

        float run (float in) noexcept
        {
            const auto out = b0 * in + s1;
            // s1 has to be updated before s2, because it takes the s2 left by the previous sample.
            s1 = b1 * in - a1 * out + s2;
            s2 = b2 * in - a2 * out;
            return out;
        }
    };
} // namespace

void PreviewFilter::processInSeries (PreviewFilter& first, PreviewFilter& second, juce::AudioBuffer<float>& buffer,
                                     int startFrame, int numFrames) noexcept
{
    // Bounds the local sections and the stored state; channels beyond that stay unfiltered.
    const auto channels = std::min (buffer.getNumChannels(), maxChannels);

    if (channels <= 0)
        return;

    Section a[maxChannels], b[maxChannels];

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto& x = first.coefficients;
        const auto& y = second.coefficients;
        a[channel] = { x[0], x[1], x[2], x[3], x[4], first.state[channel][0], first.state[channel][1] };
        b[channel] = { y[0], y[1], y[2], y[3], y[4], second.state[channel][0], second.state[channel][1] };
    }

    auto* left = buffer.getWritePointer (0, startFrame);

    if (channels > 1)
    {
        auto* right = buffer.getWritePointer (1, startFrame);

        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = b[0].run (a[0].run (left[i]));
            right[i] = b[1].run (a[1].run (right[i]));
        }
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            left[i] = b[0].run (a[0].run (left[i]));
    }

    for (int channel = 0; channel < channels; ++channel)
    {
        first.state[channel][0] = a[channel].s1;
        first.state[channel][1] = a[channel].s2;
        second.state[channel][0] = b[channel].s1;
        second.state[channel][1] = b[channel].s2;
    }
}

} // namespace vexa
