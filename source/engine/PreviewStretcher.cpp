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
    constexpr int maxFeedRounds = 64;
} // namespace

const int PreviewStretcher::defaultOptions = Stretcher::OptionProcessRealTime | Stretcher::OptionPitchHighQuality;

PreviewStretcher::PreviewStretcher()
{
    input.setSize (2, bufferFrames);
    output.setSize (2, bufferFrames);
    input.clear();
    output.clear();
}

PreviewStretcher::~PreviewStretcher() = default;

void PreviewStretcher::create (double sampleRate, int options, RatioRange warmRange)
{
    stretcher = std::make_unique<Stretcher> ((size_t) sampleRate, 2, options, 1.0, 1.0);
    stretcher->setMaxProcessSize (bufferFrames);
    warmUp (warmRange);
}

void PreviewStretcher::destroy() noexcept
{
    stretcher.reset();
}

void PreviewStretcher::warmUp (RatioRange range)
{
    input.clear();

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

    for (auto octave = std::log2 (range.lowest); octave <= std::log2 (range.highest); octave += 0.25)
        run (std::pow (2.0, octave));

    for (auto octave = std::log2 (range.highest); octave >= std::log2 (range.lowest); octave -= 0.25)
        run (std::pow (2.0, octave));

    stretcher->setTimeRatio (1.0);
    stretcher->reset();
}

void PreviewStretcher::setRatios (double timeRatio, RatioRange timeRange, double pitchScale,
                                  RatioRange pitchRange) noexcept
{
    const auto time = timeRange.fold (timeRatio);
    const auto pitch = std::isfinite (pitchScale) ? juce::jlimit (pitchRange.lowest, pitchRange.highest, pitchScale)
                                                  : 1.0;
    stretcher->setTimeRatio (time > 0.0 ? time : 1.0);
    stretcher->setPitchScale (pitch);
}

void PreviewStretcher::applyOptions (int transients, int detector, int pitch, int phase, int formant) noexcept
{
    stretcher->setTransientsOption (transients);
    stretcher->setDetectorOption (detector);
    stretcher->setPitchOption (pitch);
    stretcher->setPhaseOption (phase);
    stretcher->setFormantOption (formant);
}

void PreviewStretcher::reset() noexcept
{
    stretcher->reset();
}

int PreviewStretcher::getLatency() const noexcept
{
    return (int) stretcher->getLatency();
}

int PreviewStretcher::prime (SamplerVoice& voice, bool dropDelay) noexcept
{
    const auto latency = getLatency();
    input.clear();

    for (int fed = 0; fed < latency;)
    {
        const auto n = std::min (latency - fed, bufferFrames);
        stretcher->process (input.getArrayOfReadPointers(), (size_t) n, false);
        fed += n;
    }

    if (! dropDelay)
        return latency;

    feed (latency, voice);
    const auto drop = std::min ({ stretcher->available(), latency, bufferFrames });

    if (drop > 0)
        stretcher->retrieve (output.getArrayOfWritePointers(), (size_t) drop);

    return latency;
}

void PreviewStretcher::feed (int count, SamplerVoice& voice) noexcept
{
    for (int round = 0; round < maxFeedRounds && stretcher->available() < count; ++round)
    {
        const auto required = (int) stretcher->getSamplesRequired();
        const auto left = voice.framesUntilEnd();
        auto n = left > 0 ? std::min (required, left) : required;
        n = std::min (n, bufferFrames);

        if (n <= 0)
            break;

        input.clear (0, n);

        if (left > 0)
            voice.render (input, 0, n);

        stretcher->process (input.getArrayOfReadPointers(), (size_t) n, false);
    }
}

int PreviewStretcher::pull (juce::AudioBuffer<float>& block, int at, int count, SamplerVoice& voice,
                            PreviewEnvelope& envelope) noexcept
{
    if (count <= 0)
        return 0;

    if (stretcher->available() < count)
        feed (count, voice);

    const auto available = stretcher->available();

    if (available <= 0)
        return 0;

    const auto got = (int) stretcher->retrieve (output.getArrayOfWritePointers(),
                                                (size_t) std::min ({ available, count, bufferFrames }));
    envelope.applyToBuffer (output, 0, got);

    if (block.getNumChannels() > 1)
    {
        block.copyFrom (0, at, output, 0, 0, got);
        block.copyFrom (1, at, output, 1, 0, got);
    }
    else
    {
        block.copyFrom (0, at, output.getReadPointer (0), got, 0.5f);
        block.addFrom (0, at, output, 1, 0, got, 0.5f);
    }

    return got;
}

} // namespace vexa
