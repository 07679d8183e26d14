#pragma once

#include "engine/Handover.h"
#include "engine/MidiEventCursor.h"
#include "engine/PreviewEnvelope.h"
#include "engine/PreviewFilter.h"
#include "engine/PreviewStretcher.h"
#include "engine/RatioRange.h"
#include "engine/SampleLoader.h"
#include "engine/SamplerVoice.h"
#include "engine/TimeStretchSampler.h"
#include "engine/TuningTable.h"
#include "state/SamplerState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vexa
{

class MainLog;
class SampleFile;

// The rendering-thread half of the preview engine (TimeStretchSampler is the
// message-thread half): the values the setters hand over, the voice, the
// stretcher and the filters, and the block render with its MIDI handling and
// note starts. The atomics are written by the message thread and read here;
// everything else belongs to the rendering thread, and to prepare() while
// rendering is stopped.
struct SamplerEngine
{
    explicit SamplerEngine (MainLog& logToUse);

    MainLog& log;
    SampleLoader loader;

    // Message thread only.
    std::unique_ptr<SampleFile> requestedItem;
    juce::AudioProcessorValueTreeState* parameters = nullptr;

    // Live parameter values: the parameter state's once attached, else our own.
    std::atomic<float> ownGain { 1.0f }, ownHighPass { 0.0f }, ownLowPass { 140.0f }, ownFadeIn { 0.0f },
        ownFadeOut { 0.0f };
    std::atomic<std::atomic<float>*> gainValue { &ownGain }, highPassValue { &ownHighPass },
        lowPassValue { &ownLowPass }, fadeInValue { &ownFadeIn }, fadeOutValue { &ownFadeOut };

    // Written by the message thread, read by the rendering thread.
    std::atomic<int> fileId { -1 }, sourceId { -1 }, playingFileId { -1 };
    std::atomic<int> snapSetting { 0 };
    std::atomic<double> tempo { defaultTempo };
    std::atomic<double> transpose { 0.0 };
    std::atomic<int> targetKey { 0 };
    std::atomic<double> sampleTempo { 0.0 };
    std::atomic<bool> stretchEnabled { true }, pitchViaStretcher { true }, zeroLatency { true };
    std::atomic<bool> gainEnabled { true }, filtersEnabled { true }, fadesEnabled { true }, pitchEnabled { true };
    std::atomic<bool> rendererMode { false };
    std::atomic<bool> normaliseOn { false };
    std::atomic<float> normaliseLevel { SamplerState::defaultNormaliseLevel };
    std::atomic<float> lowQ { 1.0f }, highQ { 1.0f };
    std::atomic<bool> lowSteep { false }, highSteep { false };
    std::atomic<int> midiPlaybackMode { 0 }, playbackMode { 0 };
    std::atomic<int> baseOptions { PreviewStretcher::defaultOptions }, windowOption { 0 }, extraOption { 0 };
    std::atomic<bool> recreateStretcher { false };
    std::atomic<double> pendingStartFraction { -1.0 };

    std::atomic<bool> triggerFlag { false }, stopRequested { false }, stopVoiceRequested { false };
    std::atomic<bool> unloadRequested { false };
    std::atomic<juce::int64> clearBelowId { 0 };
    std::atomic<bool> pitchDirty { false }, optionsDirty { false };
    std::atomic<int> optionTransients { 0 }, optionDetector { 0 }, optionPitch { 0 }, optionPhase { 0 },
        optionFormant { 0 };
    Handover<TuningTable> tuningHandover;

    // Written by the rendering thread for the queries.
    std::atomic<bool> notePlaying { false }, previewPlaying { false }, releasing { false };
    std::atomic<double> playPosition { 0.0 };
    std::atomic<double> timeRatioShown { 1.0 }, pitchScaleShown { 1.0 };
    std::atomic<int> stretcherLatency { 0 };
    std::atomic<int> underruns { 0 };
    std::atomic<bool> prepared { false };

    // Rendering thread only (and prepare(), while rendering is stopped).
    PreviewStretcher stretcher;
    SamplerVoice voice;
    PreviewEnvelope envelope;
    PreviewFilter highPassFilter { PreviewFilter::highPass }, lowPassFilter { PreviewFilter::lowPass };
    TuningTable tuning;
    BufferedSampleReader* currentReader = nullptr;
    BufferedSampleReader* pendingReader = nullptr;
    double sampleRate = 0.0;
    double timeRatio = 1.0, pitchScale = 1.0;
    bool ratioPending = false;
    bool stretchingApplied = true;
    int stretchTailLeft = 0;
    int currentNote = TimeStretchSampler::previewNote;
    int lastNote = TimeStretchSampler::previewNote;
    int keyDistance = 0;
    double transposeSemitones = 0.0, transposeFraction = 0.0;

    struct DeferredNote
    {
        bool waiting = false;
        int channel = 0, note = 0;
        float velocity = 0.0f;
    } deferred;

    static constexpr double defaultTempo = 120.0;
    // Below this the real-time stretcher reallocates its windows at every change.
    static constexpr double minRealTimeRatio = 0.25;

    //==============================================================================
    bool stretching() const noexcept { return stretchEnabled.load() && stretcher.exists(); }

    // Rubber Band's real-time engine allocates whenever its pitch scale
    // changes, so on the audio thread the voice shifts the pitch (as it does
    // without pitchViaStretcher) and the stretcher only restores the duration.
    // The offline renderer may let the stretcher pitch.
    bool stretcherPitches() const noexcept { return pitchViaStretcher.load() && rendererMode.load(); }

    RatioRange stretcherTimeRange() const noexcept;
    const SampleFile* currentItem() const noexcept;
    bool currentPlayable() const noexcept;

    //==============================================================================
    // Rendering thread

    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept;
    void takeHandedOverReader() noexcept;
    void swapInPendingSample() noexcept;
    void applyMessages() noexcept;
    void refreshPitch (int note) noexcept;
    void updateStretchRatio (int note) noexcept;
    void passRatiosToStretcher() noexcept;
    void primeStretcher() noexcept;
    void startNote (int channel, int note, float velocity) noexcept;
    void handleEvent (const MidiEventCursor::Event& event) noexcept;
    void renderVoice (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;
    void plainPath (juce::AudioBuffer<float>& buffer, int sliceStart, int sliceLength,
                    MidiEventCursor& events) noexcept;
    void stretchedPath (juce::AudioBuffer<float>& buffer, int sliceStart, int sliceLength,
                        MidiEventCursor& events) noexcept;
    void applyGain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void applyFilters (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    JUCE_DECLARE_NON_COPYABLE (SamplerEngine)
};

} // namespace vexa
