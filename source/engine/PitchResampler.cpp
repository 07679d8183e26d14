/*
 * Resamples two channels by a fraction phases / step, with one precomputed row of filter taps per
 * phase. allocate sizes the buffers for the lowest ratio, setRatio picks the fraction and rebuilds
 * the table when it changes, push appends input to a flat history, and pull makes each output from
 * one dot product per channel while start and phase advance. The frames in use run from start to
 * filled; compact moves them to the front when a push lacks room behind them.
 */
#include "engine/PitchResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VEXA_RESAMPLER_SSE 1
#endif

namespace vexa
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double stopBandDb = 90.0;
    constexpr double zeroCrossings = 31.0;
    constexpr double passBand = 0.975;
    // Kaiser's rule for the window's shape at that attenuation.
    const double beta = 0.1102 * (stopBandDb - 8.7);

    // The modified Bessel function of order 0, by its series.
    double besselI0 (double x) noexcept
    {
        const auto q = x * x / 4.0;
        double term = 1.0, sum = 1.0;

        // Each term is the previous one times q / k², which avoids factorials; the sum ends once a
        // term no longer matters at double precision.
        for (int k = 1; k < 64 && term > sum * 1.0e-14; ++k)
        {
            term *= q / ((double) k * (double) k);
            sum += term;
        }

        return sum;
    }

    // The cut-off as a fraction of the input's Nyquist frequency.
    double cutoffFor (double ratio) noexcept
    {
        // Below ratio 1 the output has the lower Nyquist frequency and sets the limit: ratio 0.25
        // gives 0.24375.
        return passBand * std::min (1.0, ratio);
    }

    // The sums of a dot product kept apart, so that its additions need not
    // wait on each other; the taps are a multiple of it.
    constexpr int lanes = 8;

    // Both channels' dot products with one filter phase.
    inline void dotProducts (const float* coefficients, const float* left, const float* right, int taps,
                             float& outLeft, float& outRight) noexcept
    {
#if VEXA_RESAMPLER_SSE
        auto l0 = _mm_setzero_ps(), l1 = _mm_setzero_ps(), r0 = _mm_setzero_ps(), r1 = _mm_setzero_ps();

        for (int i = 0; i < taps; i += lanes)
        {
            // Unaligned loads, because the history is read from start, which can be any frame.
            const auto c0 = _mm_loadu_ps (coefficients + i);
            const auto c1 = _mm_loadu_ps (coefficients + i + 4);
            l0 = _mm_add_ps (l0, _mm_mul_ps (c0, _mm_loadu_ps (left + i)));
            l1 = _mm_add_ps (l1, _mm_mul_ps (c1, _mm_loadu_ps (left + i + 4)));
            r0 = _mm_add_ps (r0, _mm_mul_ps (c0, _mm_loadu_ps (right + i)));
            r1 = _mm_add_ps (r1, _mm_mul_ps (c1, _mm_loadu_ps (right + i + 4)));
        }

        alignas (16) float sums[8];
        _mm_store_ps (sums, _mm_add_ps (l0, l1));
        _mm_store_ps (sums + 4, _mm_add_ps (r0, r1));
        outLeft = (sums[0] + sums[1]) + (sums[2] + sums[3]);
        outRight = (sums[4] + sums[5]) + (sums[6] + sums[7]);
#else
        float sumLeft[lanes] {}, sumRight[lanes] {};

        for (int i = 0; i < taps; i += lanes)
            for (int k = 0; k < lanes; ++k)
            {
                sumLeft[k] += coefficients[i + k] * left[i + k];
                sumRight[k] += coefficients[i + k] * right[i + k];
            }

        outLeft = outRight = 0.0f;

        for (int k = 0; k < lanes; ++k)
        {
            outLeft += sumLeft[k];
            outRight += sumRight[k];
        }
#endif
    }

    // Covering the filter's span at every phase.
    int tapsFor (double ratio) noexcept
    {
        // At ratio 1, 31 / 0.975 is about 31.8, so half is 33 and the 66 taps round up to 72. At
        // 0.25, half is 129 and 258 taps become 264.
        const auto halfWidth = zeroCrossings / cutoffFor (ratio);
        const auto half = (int) std::ceil (halfWidth) + 1;
        return (2 * half + lanes - 1) / lanes * lanes;
    }
} // namespace

void PitchResampler::allocate (int maxPushFrames)
{
    // The lowest ratio has the widest filter, so every later table fits without allocating. With
    // pushes of 512 frames the capacity is 264 + 5 * 512 = 2824.
    maxTaps = tapsFor (lowestRatio);
    table.assign ((size_t) maxPhases * (size_t) maxTaps, 0.0f);
    // The input of a whole pull at the lowest ratio, and one push more.
    capacity = maxTaps + (int) std::ceil (1.0 / lowestRatio + 1.0) * std::max (1, maxPushFrames);

    for (auto& channel : history)
        channel.assign ((size_t) capacity, 0.0f);

    phases = step = 1;
    // Zero taps make setRatio build the table although its fraction equals the 1 / 1 just set.
    taps = 0;
    setRatio (1.0);
}

void PitchResampler::setRatio (double outputPerInput) noexcept
{
    if (! isAllocated())
        return;

    // Clamping would let NaN through, so a ratio that is not finite becomes 1.
    const auto ratio = std::isfinite (outputPerInput) ? std::clamp (outputPerInput, lowestRatio, highestRatio) : 1.0;

    // The closest fraction phases / step with at most maxPhases phases.
    int bestPhases = 1, bestStep = 1;
    // Negative until the first candidate is taken. Only a smaller error replaces the best, so ties
    // keep fewer phases, and an exact match ends the search: 1.5 stops at l = 3 with 3 / 2.
    auto bestError = -1.0;

    for (int l = 1; l <= maxPhases && bestError != 0.0; ++l)
    {
        const auto m = std::max (1, (int) std::lround ((double) l / ratio));
        const auto error = std::abs ((double) l / (double) m - ratio);

        if (bestError < 0.0 || error < bestError)
        {
            bestError = error;
            bestPhases = l;
            bestStep = m;
        }
    }

    if (bestPhases != phases || bestStep != step || taps == 0)
    {
        phases = bestPhases;
        step = bestStep;
        buildTable();
        reset();
    }
}

void PitchResampler::buildTable() noexcept
{
    const auto ratio = getRatio();
    const auto cutoff = cutoffFor (ratio);
    const auto halfWidth = zeroCrossings / cutoff;
    taps = std::min (tapsFor (ratio), maxTaps);
    // The tap that lies on the output's instant at phase 0, 35 of 72. reset puts the same number
    // of zeros before the first input frame, so the two must change together.
    const auto left = taps / 2 - 1;
    const auto windowScale = 1.0 / besselI0 (beta);

    for (int p = 0; p < phases; ++p)
    {
        auto* row = table.data() + (size_t) p * (size_t) taps;
        const auto fraction = (double) p / (double) phases;
        double sum = 0.0;

        for (int i = 0; i < taps; ++i)
        {
            // Distance in input frames from this tap to the output's instant.
            const auto x = (double) (i - left) - fraction;
            double value = 0.0;

            // Inside this bound 1 - r * r cannot go negative under the root. The test for x == 0
            // below avoids 0 / 0 at the centre.
            if (std::abs (x) < halfWidth)
            {
                const auto u = pi * cutoff * x;
                const auto sinc = x == 0.0 ? 1.0 : std::sin (u) / u;
                const auto r = x / halfWidth;
                value = cutoff * sinc * besselI0 (beta * std::sqrt (1.0 - r * r)) * windowScale;
            }

            row[i] = (float) value;
            sum += value;
        }

        // Every phase passes a constant unchanged.
        if (sum != 0.0)
            for (int i = 0; i < taps; ++i)
                row[i] = (float) (row[i] / sum);
    }
}

void PitchResampler::reset() noexcept
{
    // Silence before the first frame, so the first output lies on it.
    filled = std::max (0, taps / 2 - 1);
    start = 0;
    phase = 0;

    for (auto& channel : history)
        std::fill (channel.begin(), channel.begin() + filled, 0.0f);
}

void PitchResampler::compact() noexcept
{
    if (start == 0)
        return;

    const auto kept = filled - start;

    // The two ranges overlap when more frames are kept than were consumed, which memcpy does not
    // allow.
    for (auto& channel : history)
        std::memmove (channel.data(), channel.data() + start, (size_t) kept * sizeof (float));

    filled = kept;
    start = 0;
}

int PitchResampler::push (const float* const* input, int frames) noexcept
{
    if (! isAllocated() || frames <= 0)
        return 0;

    if (capacity - filled < frames)
        compact();

    const auto n = std::min (frames, capacity - filled);

    for (int c = 0; c < channels; ++c)
        std::memcpy (history[c].data() + filled, input[c], (size_t) n * sizeof (float));

    filled += n;
    return n;
}

int PitchResampler::space() const noexcept
{
    // Consumed frames before start count as free, since push compacts them away when it needs the
    // room.
    return isAllocated() ? capacity - (filled - start) : 0;
}

int PitchResampler::available() const noexcept
{
    if (! isAllocated() || start + taps > filled)
        return 0;

    // Frames whose filter ends within what is held.
    const auto lastStart = (long long) (filled - taps);
    // With phases 3, step 2, start and phase 0 and lastStart 4, this is 4 * 3 + 2 = 14, giving 14
    // / 2 + 1 = 8 outputs. The eighth starts at 14 / 3 = 4, the last start that fits.
    const auto phasesAhead = (lastStart - start) * phases + (phases - 1 - phase);
    return (int) (phasesAhead / step) + 1;
}

int PitchResampler::inputFor (int outputs) const noexcept
{
    if (! isAllocated() || outputs <= 0)
        return 0;

    // Where the filter of the last wanted output starts; its taps must all be held. After a reset
    // at ratio 1, one output needs 72 - 35 = 37 frames.
    const auto last = (long long) start + ((long long) phase + (long long) (outputs - 1) * step) / phases;
    return (int) std::max (0LL, last + taps - filled);
}

int PitchResampler::pull (float* const* output, int frames) noexcept
{
    if (! isAllocated())
        return 0;

    int n = 0;

    for (; n < frames && start + taps <= filled; ++n)
    {
        dotProducts (table.data() + (size_t) phase * (size_t) taps, history[0].data() + start,
                     history[1].data() + start, taps, output[0][n], output[1][n]);

        // For 3 / 2, start and phase go 0,0 then 0,2 then 1,1 then 2,0: three outputs for two
        // input frames.
        phase += step;
        start += phase / phases;
        phase %= phases;
    }

    return n;
}

} // namespace vexa
