/*
 * Stretches and pitch-shifts the frames of a sampler voice and writes them, shaped by an envelope,
 * into an audio block. The flow runs on demand: pull() asks feed() for the frames it lacks, feed()
 * renders the voice into the input buffer and hands it to the library, and pull() retrieves the
 * result. Offline, a separate resampler can sit before or after the library; applyRatios() picks
 * its place, and feed() and pull() branch on that choice. create() has to come before any call
 * that reaches the stretcher.
 */
#include "engine/PreviewStretcher.h"

#include "engine/PreviewEnvelope.h"
#include "engine/SamplerVoice.h"

#include <rubberband/RubberBandStretcher.h>

#include <cmath>

namespace vexa
{

using Stretcher = RubberBand::RubberBandStretcher;

namespace
{
    // Bounds the feeding loops, so that a stretcher or resampler that takes frames without giving
    // any back cannot hold the rendering thread.
    constexpr int maxFeedRounds = 64;
    // High speed is the absence of both bits, so this mask covers all three pitch modes.
    constexpr int pitchMask = Stretcher::OptionPitchHighQuality | Stretcher::OptionPitchHighConsistency;
    constexpr int formantMask = Stretcher::OptionFormantPreserved;
} // namespace

const int PreviewStretcher::defaultOptions = Stretcher::OptionProcessRealTime | Stretcher::OptionPitchHighQuality;

PreviewStretcher::PreviewStretcher()
{
    input.setSize (2, bufferFrames);
    output.setSize (2, bufferFrames);
    resampled.setSize (2, bufferFrames);
    input.clear();
    output.clear();
    resampled.clear();
}

PreviewStretcher::~PreviewStretcher() = default;

void PreviewStretcher::create (double sampleRate, int optionWord, RatioRange warmRange, bool offlineRendering)
{
    stretcher = std::make_unique<Stretcher> ((size_t) sampleRate, 2, optionWord, 1.0, 1.0);
    stretcher->setMaxProcessSize (bufferFrames);
    options = optionWord;
    // Matches the ratios given to the constructor above, so an applyOptions() that comes before
    // setRatios() applies no shift.
    askedTime = askedPitch = 1.0;
    ownResampling = OwnResampling::none;
    offline = offlineRendering;

    if (offline)
    {
        // destroy() leaves the resampler alone, so its memory is allocated once and serves each
        // later stretcher.
        if (! resampler.isAllocated())
            resampler.allocate (bufferFrames);

        return;
    }

    warmUp (warmRange);
}

void PreviewStretcher::destroy() noexcept
{
    stretcher.reset();
}

void PreviewStretcher::warmUp (RatioRange range)
{
    input.clear();

    // Runs four chunks of the size the library asks for at this ratio, draining the output after
    // each so that it doesn't pile up.
    auto run = [this] (double ratio)
    {
        stretcher->setTimeRatio (ratio);

        for (int chunk = 0; chunk < 4; ++chunk)
        {
            const auto n = juce::jlimit (1, bufferFrames, (int) stretcher->getSamplesRequired());
            stretcher->process (input.getArrayOfReadPointers(), (size_t) n, false);

            while (stretcher->available() > 0)
                stretcher->retrieve (output.getArrayOfWritePointers(),
                                     (size_t) std::min (stretcher->available(), bufferFrames));
        }
    };

    // Quarter-octave steps: a range of 0.5 to 2 runs from -1 to 1 in nine ratios. The lowest ratio
    // must be above 0, since the logarithm of 0 is minus infinity and adding 0.25 never leaves it.
    for (auto octave = std::log2 (range.lowest); octave <= std::log2 (range.highest); octave += 0.25)
        run (std::pow (2.0, octave));

    // Going down starts exactly at the highest ratio, which the way up misses when the range is no
    // multiple of a quarter octave: from 0.5 to 3 the way up ends at 1.5 octaves, below log2 (3) =
    // 1.585.
    for (auto octave = std::log2 (range.highest); octave >= std::log2 (range.lowest); octave -= 0.25)
        run (std::pow (2.0, octave));

    stretcher->setTimeRatio (1.0);
    stretcher->reset();
}

void PreviewStretcher::setRatios (double timeRatio, RatioRange timeRange, double pitchScale,
                                  RatioRange pitchRange) noexcept
{
    const auto time = timeRange.fold (timeRatio);
    // jlimit would let a NaN through, as its comparisons all fail. Infinity becomes 1 as well, not
    // the upper end of the range.
    const auto pitch = std::isfinite (pitchScale) ? juce::jlimit (pitchRange.lowest, pitchRange.highest, pitchScale)
                                                  : 1.0;
    askedTime = time > 0.0 ? time : 1.0;
    askedPitch = pitch;
    applyRatios();
}

// Resampling first suits a raised pitch when speed counts, as pitch 2 then leaves half the frames
// to stretch; high quality does it for a lowered pitch instead. The high-quality bit is tested
// first and wins if both bits are set.
bool PreviewStretcher::resamplesBeforeStretching (int optionWord, double pitch) noexcept
{
    if ((optionWord & Stretcher::OptionPitchHighQuality) != 0)
        return pitch < 1.0;

    if ((optionWord & Stretcher::OptionPitchHighConsistency) != 0)
        return false;

    return pitch > 1.0;
}

PreviewStretcher::OwnResampling PreviewStretcher::ownResamplingFor (int optionWord, double pitch) noexcept
{
    // Comparing both masked bits at once demands real time without the finer engine. The negated
    // test on the pitch also turns away NaN.
    if ((optionWord & (Stretcher::OptionEngineFiner | Stretcher::OptionProcessRealTime))
            != Stretcher::OptionProcessRealTime
        || (optionWord & formantMask) != 0 || ! (pitch > 0.0) || pitch == 1.0)
        return OwnResampling::none;

    return resamplesBeforeStretching (optionWord, pitch) ? OwnResampling::beforeStretching
                                                         : OwnResampling::afterStretching;
}

void PreviewStretcher::applyRatios() noexcept
{
    if (! offline)
    {
        stretcher->setTimeRatio (askedTime);
        stretcher->setPitchScale (askedPitch);
        return;
    }

    const auto own = ownResamplingFor (options, askedPitch);

    // Frames held by the resampler belong to its old place in the chain and would be out of order
    // in the new one. A new ratio in the same place keeps them.
    if (own != ownResampling)
        resampler.reset();

    ownResampling = own;

    libraryResamplesFirst = own == OwnResampling::none && askedPitch != 1.0
                            && resamplesBeforeStretching (options, askedPitch);

    if (own == OwnResampling::none)
    {
        // Restores the asked pitch mode, which the branch below may have replaced with high speed.
        stretcher->setPitchOption (options & pitchMask);
        stretcher->setTimeRatio (askedTime);
        stretcher->setPitchScale (askedPitch);
        return;
    }

    // The library only stretches, by the ratio it would have used inside,
    // and the resampler's fraction decides the pitch so the length is exact.
    resampler.setRatio (1.0 / askedPitch);
    const auto pitch = 1.0 / resampler.getRatio();
    // At a pitch scale of 1 only the consistency option would still resample.
    stretcher->setPitchOption (Stretcher::OptionPitchHighSpeed);
    stretcher->setPitchScale (1.0);
    // For time 1.5 and pitch 2 the library stretches by 3 and the resampler halves the frames,
    // giving 1.5 overall in either order.
    stretcher->setTimeRatio (askedTime * pitch);
}

void PreviewStretcher::applyOptions (int transients, int detector, int pitch, int phase, int formant) noexcept
{
    constexpr int transientsMask = Stretcher::OptionTransientsMixed | Stretcher::OptionTransientsSmooth;
    constexpr int detectorMask = Stretcher::OptionDetectorPercussive | Stretcher::OptionDetectorSoft;
    constexpr int phaseMask = Stretcher::OptionPhaseIndependent;
    // Bits outside the five groups, such as real time and the engine, stay as create() set them,
    // because ownResamplingFor() reads them.
    options = (options & ~(transientsMask | detectorMask | pitchMask | phaseMask | formantMask))
              | (transients & transientsMask) | (detector & detectorMask) | (pitch & pitchMask)
              | (phase & phaseMask) | (formant & formantMask);

    stretcher->setTransientsOption (transients);
    stretcher->setDetectorOption (detector);
    stretcher->setPitchOption (pitch);
    stretcher->setPhaseOption (phase);
    stretcher->setFormantOption (formant);

    // The pitch and formant options decide where the pitch is resampled.
    if (offline)
        applyRatios();
}

void PreviewStretcher::reset() noexcept
{
    stretcher->reset();
    resampler.reset();
}

int PreviewStretcher::getLatency() const noexcept
{
    return (int) stretcher->getLatency();
}

int PreviewStretcher::prime (SamplerVoice& voice, bool dropDelay) noexcept
{
    const auto latency = getLatency();
    input.clear();

    // A delay longer than the buffer goes in pieces: 10000 frames as 8192 and 1808.
    for (int fed = 0; fed < latency;)
    {
        const auto n = std::min (latency - fed, bufferFrames);
        stretcher->process (input.getArrayOfReadPointers(), (size_t) n, false);
        fed += n;
    }

    if (! dropDelay)
        return latency;

    feed (latency, voice);
    // The frames dropped are the stretcher's own output, taken ahead of any resampling after it;
    // the output buffer's size limits them too.
    const auto drop = std::min ({ stretcher->available(), latency, bufferFrames });

    if (drop > 0)
        stretcher->retrieve (output.getArrayOfWritePointers(), (size_t) drop);

    return latency;
}

int PreviewStretcher::resampleVoice (int frames, SamplerVoice& voice) noexcept
{
    for (int round = 0; round < maxFeedRounds && resampler.available() < frames; ++round)
    {
        const auto wanted = std::min ({ bufferFrames, resampler.space(), std::max (1, resampler.inputFor (frames)) });
        const auto left = voice.framesUntilEnd();
        // Stops a chunk at the voice's end: with 512 wanted and 100 left, 100 are rendered and the
        // next round pushes silence, which brings out the resampler's tail.
        const auto n = left > 0 ? std::min (wanted, left) : wanted;

        if (n <= 0)
            break;

        input.clear (0, n);

        if (left > 0)
            voice.render (input, 0, n);

        if (resampler.push (input.getArrayOfReadPointers(), n) <= 0)
            break;
    }

    return resampler.pull (resampled.getArrayOfWritePointers(), std::min (frames, bufferFrames));
}

void PreviewStretcher::feed (int count, SamplerVoice& voice) noexcept
{
    for (int round = 0; round < maxFeedRounds && stretcher->available() < count; ++round)
    {
        // With the library resampling first at pitch 0.5, a need of 1000 becomes 500 here, which
        // its resampler doubles again; rounding up avoids falling short.
        auto required = (int) stretcher->getSamplesRequired();

        // The library asks for what its stretching needs; resampling first,
        // it needs that many frames after its resampler, more or fewer here.
        if (libraryResamplesFirst)
            required = (int) std::ceil ((double) required * askedPitch);

        if (ownResampling == OwnResampling::beforeStretching)
        {
            const auto n = resampleVoice (std::min (required, bufferFrames), voice);

            if (n <= 0)
                break;

            stretcher->process (resampled.getArrayOfReadPointers(), (size_t) n, false);
            continue;
        }

        const auto left = voice.framesUntilEnd();
        auto n = left > 0 ? std::min (required, left) : required;
        n = std::min (n, bufferFrames);

        if (n <= 0)
            break;

        input.clear (0, n);

        if (left > 0)
            voice.render (input, 0, n);

        // The final flag stays false, because silence keeps following the voice and the stream has
        // no last chunk.
        stretcher->process (input.getArrayOfReadPointers(), (size_t) n, false);
    }
}

int PreviewStretcher::pull (juce::AudioBuffer<float>& block, int at, int count, SamplerVoice& voice,
                            PreviewEnvelope& envelope) noexcept
{
    if (count <= 0)
        return 0;

    int got = 0;

    if (ownResampling == OwnResampling::afterStretching)
    {
        for (int round = 0; round < maxFeedRounds && resampler.available() < count; ++round)
        {
            // At least one frame is asked for, so a round makes progress even when the estimate is
            // 0.
            const auto wanted = juce::jlimit (1, bufferFrames, resampler.inputFor (count));

            if (stretcher->available() < wanted)
                feed (wanted, voice);

            // Retrieved frames are gone from the stretcher, so no more are taken than the
            // resampler has room for.
            const auto available = std::min (stretcher->available(), resampler.space());

            if (available <= 0)
                break;

            const auto stretched = (int) stretcher->retrieve (output.getArrayOfWritePointers(),
                                                              (size_t) std::min (available, wanted));

            if (resampler.push (output.getArrayOfReadPointers(), stretched) <= 0)
                break;
        }

        // The output buffer is free again here: its stretched frames are already in the resampler.
        got = resampler.pull (output.getArrayOfWritePointers(), std::min (count, bufferFrames));
    }
    else
    {
        if (stretcher->available() < count)
            feed (count, voice);

        const auto available = stretcher->available();

        if (available <= 0)
            return 0;

        // A count above the buffer size is only partly served, so the caller has to go by the
        // returned number.
        got = (int) stretcher->retrieve (output.getArrayOfWritePointers(),
                                         (size_t) std::min ({ available, count, bufferFrames }));
    }

    if (got <= 0)
        return 0;

    envelope.applyToBuffer (output, 0, got);

    if (block.getNumChannels() > 1)
    {
        block.copyFrom (0, at, output, 0, 0, got);
        block.copyFrom (1, at, output, 1, 0, got);
    }
    else
    {
        // The copy replaces what the block held and the add mixes in the other half: 0.8 and 0.4
        // become 0.6.
        block.copyFrom (0, at, output.getReadPointer (0), got, 0.5f);
        block.addFrom (0, at, output, 1, 0, got, 0.5f);
    }

    return got;
}

} // namespace vexa
