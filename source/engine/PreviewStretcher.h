#pragma once

#include "engine/PitchResampler.h"
#include "engine/RatioRange.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace vexa
{

class PreviewEnvelope;
class SamplerVoice;

// The preview engine's Rubber Band real-time stretcher with its input and
// output buffers: the one place the engine calls the library. Rubber Band
// grows its buffers with the ratios it is given and never finishes its work on
// a ratio of 0, so every ratio and frame count is checked before the call.
// create() and destroy() run while rendering is stopped (prepare); everything
// else on the rendering thread, where nothing allocates.
class PreviewStretcher
{
public:
    // Frames per channel of each buffer, and the most the stretcher is given at once.
    static constexpr int bufferFrames = 8192;
    // Real time and high-quality pitch.
    static const int defaultOptions;

    PreviewStretcher();
    ~PreviewStretcher();

    // A stretcher for the rate and option words, run once through every time
    // ratio of warmRange so that its buffers reach their largest sizes here.
    // Offline (the drag renderer, whose thread may allocate) it is not run
    // through them, and a pitch shift is resampled here where the options
    // allow it (ownResamplingFor).
    void create (double sampleRate, int options, RatioRange warmRange, bool offline = false);
    void destroy() noexcept;
    bool exists() const noexcept { return stretcher != nullptr; }

    // Ratios outside their ranges are brought in; one that isn't a number becomes 1.
    void setRatios (double timeRatio, RatioRange timeRange, double pitchScale, RatioRange pitchRange) noexcept;
    void applyOptions (int transients, int detector, int pitch, int phase, int formant) noexcept;
    void reset() noexcept;
    int getLatency() const noexcept;

    // Feeds silence through the delay of a freshly reset stretcher; with
    // dropDelay, the delay's output frames (fed from the voice) are dropped.
    // Returns the delay in frames.
    int prime (SamplerVoice& voice, bool dropDelay) noexcept;
    void clearOutput() noexcept { output.clear(); }

    // Gives the stretcher the voice's frames (silence once it stopped, so the
    // tail plays out) until count frames are available, or it stops asking.
    void feed (int count, SamplerVoice& voice) noexcept;
    // Up to count stretched frames, shaped by the envelope, over frames
    // [at, at + count) of the block. Returns the number written.
    int pull (juce::AudioBuffer<float>& block, int at, int count, SamplerVoice& voice,
              PreviewEnvelope& envelope) noexcept;

    // Where the pitch shift's resampling is done outside the library.
    enum class OwnResampling
    {
        none,
        beforeStretching,
        afterStretching
    };

    // Rubber Band's R2 real-time engine resamples a pitch shift before or
    // after stretching, as its pitch option says, with a resampler built for
    // ratios that change at any moment, which costs more than the stretching.
    // Offline the ratio is fixed: the same resampling, with the same filter
    // design, is done here once per ratio and the library only stretches, by
    // the ratio it would have stretched by, sizing its windows as it does for
    // every unshifted stretch (two cases, a shrink with the pitch lowered or a
    // stretch with it raised, then overlap their windows more than the library
    // would have). Formant preservation and the finer engine need the
    // library's own pitch shift.
    static OwnResampling ownResamplingFor (int options, double pitchScale) noexcept;
    // Whether the library resamples a pitch shift before it stretches.
    static bool resamplesBeforeStretching (int options, double pitchScale) noexcept;

private:
    void warmUp (RatioRange range);
    void applyRatios() noexcept;
    // Resampled voice frames into resampled; returns how many (at most frames).
    int resampleVoice (int frames, SamplerVoice& voice) noexcept;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    juce::AudioBuffer<float> input, output, resampled;
    PitchResampler resampler;
    bool offline = false;
    OwnResampling ownResampling = OwnResampling::none;
    bool libraryResamplesFirst = false;
    // The option bits and ratios asked for last, which decide the resampling.
    int options = 0;
    double askedTime = 1.0, askedPitch = 1.0;

    JUCE_DECLARE_NON_COPYABLE (PreviewStretcher)
};

} // namespace vexa
