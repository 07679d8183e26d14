/*
 * Checks a stereo resampler by feeding it synthetic signals and measuring what comes out: pitch,
 * level, length, position and the removal of frequencies that no longer fit. The ratio is output
 * frames per input frame, so 0.5 halves the length and doubles the pitch. Each run sets the ratio,
 * calls reset() and then alternates push and pull through one helper. The other helpers make a
 * sine and measure its RMS level and frequency.
 */
#include "engine/PitchResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vexa
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Pushes the input in blocks and pulls everything that comes out.
std::vector<float> resample (PitchResampler& resampler, const std::vector<float>& input, int block = 3000)
{
    // The right channel is fed silence and its output is dropped, so the tests judge the left
    // channel alone.
    std::vector<float> out, right (input.size());
    std::vector<float> left (8192), other (8192);
    float* outputs[] { left.data(), other.data() };

    for (size_t done = 0; done < input.size();)
    {
        const auto n = (int) std::min ((size_t) block, input.size() - done);
        const float* inputs[] { input.data() + done, right.data() + done };
        // push() reports how many frames it took, which may be fewer than offered, so the position
        // advances by that number. Pulling until nothing is left then makes room for the rest.
        done += (size_t) resampler.push (inputs, n);

        for (int got; (got = resampler.pull (outputs, 8192)) > 0;)
            out.insert (out.end(), left.begin(), left.begin() + got);
    }

    return out;
}

std::vector<float> tone (double cyclesPerFrame, int frames)
{
    std::vector<float> x ((size_t) frames);

    for (int i = 0; i < frames; ++i)
        x[(size_t) i] = 0.5f * (float) std::sin (2.0 * pi * cyclesPerFrame * i);

    return x;
}

// Needs from < to, since an empty range would divide by zero.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) x[i] * x[i];

    return std::sqrt (sum / (double) (to - from));
}

// Cycles per frame from the rising zero crossings of [from, to).
double frequency (const std::vector<float>& x, size_t from, size_t to)
{
    // The first crossing only starts the measurement, so the count is of whole periods between
    // first and last. The range must hold at least two rising crossings, or the result is 0 / 0.
    double first = -1.0, last = -1.0;
    int crossings = 0;

    for (auto i = from + 1; i < to; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation places the crossing between two frames: values of -0.1 and 0.3
            // put it a quarter of a frame after the first.
            const auto at = (double) (i - 1) + x[i - 1] / (x[i - 1] - x[i]);

            if (first < 0.0)
                first = at;
            else
                ++crossings;

            last = at;
        }

    return crossings / (last - first);
}
} // namespace

TEST (PitchResampler, ATonePlaysAtItsNewPitchForItsNewLengthFromTheFirstFrame)
{
    // Output frames per input frame: a pitch scale of 1 / ratio.
    const double ratios[] { 0.5, 0.75, 1.0 / std::pow (2.0, 1.25 / 12.0), 1.0, 1.25, 2.0, 1.0 / 3.7 };
    constexpr int frames = 48000;
    constexpr double cycles = 440.0 / 48000.0;

    PitchResampler resampler;
    resampler.allocate (8192);

    for (const auto ratio : ratios)
    {
        SCOPED_TRACE (ratio);
        resampler.setRatio (ratio);
        resampler.reset();
        // The ratio in use may differ slightly from the one asked for, so the expectations below
        // are computed from getRatio().
        EXPECT_NEAR (resampler.getRatio(), ratio, ratio * 1.0e-5);

        auto input = tone (cycles, frames);
        // What comes out while the last input frames wait for what follows them.
        input.resize (frames + 1000, 0.0f);
        const auto out = resample (resampler, input);
        const auto expected = (double) frames * resampler.getRatio();
        ASSERT_GT ((double) out.size(), expected);

        // The middle 80 per cent keeps both ends out of the measurement. At ratio 0.5 the 48000
        // frames become 24000, and the tone goes from 440 to 880 cycles per 48000 frames.
        EXPECT_NEAR (frequency (out, (size_t) (0.1 * expected), (size_t) (0.9 * expected)),
                     cycles / resampler.getRatio(), cycles * 1.0e-4);
        EXPECT_NEAR (rms (out, (size_t) (0.1 * expected), (size_t) (0.9 * expected)), 0.5 / std::sqrt (2.0), 0.002);

        // The sine starts at 0 on the first frame, and ends where the input does.
        EXPECT_LT (std::abs (out[0]), 0.02f);
        EXPECT_GT (rms (out, (size_t) expected - 200, (size_t) expected - 100), 0.3);
        EXPECT_LT (rms (out, (size_t) expected + 100, out.size()), 0.005);
    }
}

TEST (PitchResampler, AnImpulseKeepsItsPlaceAndAConstantItsLevel)
{
    PitchResampler resampler;
    resampler.allocate (8192);

    for (const auto ratio : { 0.5, 0.8, 1.6 })
    {
        SCOPED_TRACE (ratio);
        resampler.setRatio (ratio);
        resampler.reset();
        std::vector<float> impulse (4000, 0.0f);
        impulse[1000] = 1.0f;
        // Blocks of 77 frames make the impulse cross many push() calls, so state carried between
        // them is tested too. At ratio 0.8 the peak belongs on frame 800.
        const auto out = resample (resampler, impulse, 77);
        size_t peak = 0;

        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs (out[i]) > std::abs (out[peak]))
                peak = i;

        EXPECT_NEAR ((double) peak, 1000.0 * ratio, 1.0);

        resampler.reset();
        const auto level = resample (resampler, std::vector<float> (20000, 0.25f));

        // Leaves 200 frames at each end unchecked, where the constant meets silence.
        for (size_t i = 200; i + 200 < level.size() && i < 15000; ++i)
            ASSERT_NEAR (level[i], 0.25f, 1.0e-4f) << i;
    }
}

TEST (PitchResampler, WhatItsNewRateCannotHoldIsRemovedAndTheRestKept)
{
    PitchResampler resampler;
    resampler.allocate (8192);

    struct Case
    {
        // Below ratio 1 the output holds tones up to ratio / 2 cycles per input frame. For 0.5
        // that is 0.25, so 0.3 must go and 0.2 stay; for 0.75 it is 0.375, so 0.45 must go.
        double ratio, cyclesPerFrame;
        bool kept;
    };

    // Above the lower Nyquist frequency: gone (90 dB down); inside the pass band: kept.
    const Case cases[] { { 0.5, 0.3, false }, { 0.75, 0.45, false }, { 0.5, 0.2, true }, { 1.5, 0.4, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ratio);
        resampler.setRatio (c.ratio);
        resampler.reset();
        const auto out = resample (resampler, tone (c.cyclesPerFrame, 20000));
        const auto level = rms (out, out.size() / 4, out.size() * 3 / 4);

        if (c.kept)
            EXPECT_NEAR (level, 0.5 / std::sqrt (2.0), 0.01);
        else
            EXPECT_LT (level, 0.5 / std::sqrt (2.0) * 3.0e-5);
    }
}

} // namespace vexa
