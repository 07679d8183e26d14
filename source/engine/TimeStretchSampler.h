#pragma once

#include "engine/StretchOptions.h"
#include "engine/TuningTable.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace vexa
{

class MainLog;
class SampleFile;
class SampleLoadListener;
struct SamplerEngine;
class AudioFiltersState;
class SamplerState;
class TimestretcherState;

// The preview engine: plays one library sample at a time through one voice,
// plainly or through Rubber Band's real-time stretcher, then applies gain or
// normalisation and the two filters.
//
// Threads: render() runs on the audio thread (or the drag renderer's thread)
// and never allocates, reads the disk, decodes or waits on a lock. Files are
// opened and decoded on the "sample loader" thread and handed over without a
// lock; windows of long files are filled ahead of the play position on the
// "bufferedReaderThread". Every other operation is for the message thread;
// setters only store values that the next block picks up.
class TimeStretchSampler : private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int previewNote = 60;
    static constexpr int previewChannel = 20; // outside MIDI's 1..16: a preview note
    static constexpr float previewVelocity = 1.0f;

    // The latency reported before the stretcher exists.
    static constexpr int latencyBeforeStretcher = 1025;
    // Frames per channel of the stretch buffers; longer host blocks are
    // rendered in slices of at most this many frames.
    static constexpr int stretchBufferFrames = 8192;
    static constexpr int minimumSubBlockSize = 32;

    static constexpr double maxTimeRatio = 128.0;
    static constexpr double minTimeRatio = 0.0625;
    static constexpr double maxPitchScale = 4.0;
    static constexpr double minPitchScale = 0.25;
    static constexpr double defaultSampleTempo = 120.0;
    static constexpr double defaultSourceSampleRate = 44100.0;
    // No output sample goes beyond this (+12 dBFS): above what the loudest
    // legitimate preview reaches (a full-scale sample at the gain's +10 dB),
    // far below what a damaged file can hold.
    static constexpr float outputCeiling = 4.0f;
    // Normalisation lifts a quiet sample by at most this much (+24 dB): a
    // tiny or damaged stored peak must not turn noise into a blast.
    static constexpr double maxNormaliseGain = 15.848931924611133;

    // The five-byte preview trigger event (a sequencer-specific meta event).
    static constexpr juce::uint8 triggerTag = 0x48;
    enum TriggerOp
    {
        triggerRelease = 0,
        triggerStart = 1,
        triggerStartOnBoundary = 2
    };
    static juce::MidiMessage makeTriggerEvent (int op);

    explicit TimeStretchSampler (MainLog& log);
    ~TimeStretchSampler() override;

    //==============================================================================
    // Set-up (message thread)

    // Reads gain, cutoffs and fades from the processor's parameter state from
    // now on (until then from the setters below) and follows FadeIn/FadeOut.
    void attachParameters (juce::AudioProcessorValueTreeState& parameters);
    void setLoadListener (SampleLoadListener* listener);
    void setSampleIdentity (int fileId, int sourceId);

    // Creates or rebuilds the stretcher and the voice, sizes every buffer.
    // Call while render() is not running (the host's prepareToPlay).
    void prepare (int maximumBlockSize, double sampleRate);
    void prepareToPlay (double sampleRate, int maximumBlockSize) { prepare (maximumBlockSize, sampleRate); }
    bool isPrepared() const noexcept;

    //==============================================================================
    // Loading (message thread)

    // Makes a snapshot of item the pending sample and queues it for opening
    // on the loader thread; the next note start plays it. Returns true when
    // queued (or when item is already the pending or current sample). A file
    // that turns out unreadable is reported to the load listener and plays
    // as silence.
    bool setSampleFile (const SampleFile& item);
    // Whether a queued load has not finished yet.
    bool isLoading() const noexcept;
    // Waits (never on the audio thread) until no load is queued; for offline
    // rendering and tests. False on time-out.
    bool waitUntilLoaded (int timeoutMs);
    // Whether the newest sample asked for has been opened (false while it
    // loads and after a file that could not be read).
    bool isRequestedSampleReady() const;
    // A host restored a state that may name a sample: until it is settled,
    // notes wait as they do for a sample that loads (any thread).
    void awaitRestoredSample() noexcept;
    // The restored state named no sample, or its load is queued (message thread).
    void restoredSampleSettled() noexcept;
    // Audio thread, for blocks the engine doesn't render (the instance still
    // starting up): while a restored sample is awaited, the latest note of
    // the block waits for it instead of being lost.
    void holdNotes (const juce::MidiBuffer& midi) noexcept;
    // Stops the voice and forgets the current sample (at the next block).
    void unloadSample();
    // Forgets the current and the pending item.
    void clearItems();

    bool hasSampleFile() const;
    // A copy of the pending item, else of the current one. Throws
    // std::runtime_error without either.
    SampleFile getSampleFile() const;

    //==============================================================================
    // Playing

    // Audio thread: replaces numSamples frames of buffer with the preview,
    // handling the block's MIDI (notes, CC 120/123, trigger events) without
    // changing the MIDI buffer. Any block size.
    void render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);

    // Any thread: the next block starts the preview note at frame 0.
    void trigger();
    // While a note sounds (not releasing): restart it at this fraction of the sample.
    void startFromPosition (double fraction);
    // Message thread: release / stop the sounding note at the next block.
    void stopNote();
    void stopVoice();

    //==============================================================================
    // Pitch, tempo and stretching (message thread)

    void setTempo (double bpm);
    void setStretchEnabled (bool on);
    // With the stretcher on: shift pitch without changing duration. On the
    // audio thread the voice does the shift and the stretcher restores the
    // duration (Rubber Band allocates when its own pitch changes); the
    // renderer mode lets the stretcher pitch.
    void setPitchViaStretcher (bool on);
    void setZeroLatency (bool on);
    // Transposition in semitones (whole and fraction together).
    void setTranspose (double semitones);
    // Target key as a pitch class 1 (C) .. 12 (B); 0 for none.
    void setTargetKey (int pitchClass);
    // The selected sample's edited tempo; 0 or less when it has none.
    void setSampleTempo (double bpm);
    void setTuning (const TuningTable& table);

    // The stretcher's creation option words; the next prepare() rebuilds it.
    void setBaseOptions (int options);
    void setWindowOption (int option);
    void setExtraOption (int option);
    // The five per-preset values, applied to a running stretcher.
    void applyStretchOptions (const StretchOptions& options);
    void applyStretchOptions (const TimestretcherState& state);
    bool isStretchEnabled() const;
    StretchOptions getStretchOptions() const;

    int getLatencySamples() const;

    //==============================================================================
    // Modes, markers, processing switches (message thread)

    void setMidiPlaybackMode (int mode);
    void setPlaybackMode (int mode);
    void setLoopPreview (bool on);
    void setPlayStart (double fraction);
    void setLoopStart (double fraction);
    void setEndPosition (double fraction);
    void setSnapSetting (int value);

    void setGainEnabled (bool on);
    void setFiltersEnabled (bool on);
    void setFadesEnabled (bool on);
    void setPitchEnabled (bool on);
    void setRendererMode (bool on);

    // Normalisation target in dB; used while on and the sample's peak is known.
    void setNormalise (bool on, float levelDb);
    void setFilterShape (float lowPassQ, bool lowPassSteep, float highPassQ, bool highPassSteep);

    // Copies the SAMPLER state's mode, target key, transposition and
    // normalisation, and the AUDIOFILTERS state's resonances and slopes.
    void applySamplerState (const SamplerState& state);
    void applyFilterState (const AudioFiltersState& state);

    // Values used until attachParameters(): linear gain, raw cutoff values
    // (positions on the host parameters' cutoff scale) and fades as fractions.
    void setGain (float gain);
    void setCutoffs (float highPassValue, float lowPassValue);
    void setFades (float fadeIn, float fadeOut);

    //==============================================================================
    // Queries (message thread unless said)

    bool isNotePlaying() const;
    bool isPreviewPlaying() const;
    double getPlayPosition() const;
    juce::int64 getLengthInSamples() const;
    int getNumChannels() const;
    double getLengthInBeats() const;
    double getSourceSampleRate() const;
    // The rate prepare() was given; 0 before.
    double getOutputSampleRate() const;
    double getTimeRatio() const;
    double getPitchScale() const;
    double getEffectiveRatio() const;
    int getPlayingFileId() const;
    int getMidiPlaybackMode() const;
    int getPlaybackMode() const;
    float getGain() const;
    // The whole decoded sample when it is in memory (zero-crossing snapping);
    // null otherwise. The buffer stays valid while the pointer is held.
    std::shared_ptr<const juce::AudioBuffer<float>> getLoadedAudio() const;
    // Blocks in which the voice had no audio ready and played silence.
    int getUnderrunCount() const noexcept;

private:
    std::unique_ptr<SamplerEngine> impl;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeStretchSampler)
};

} // namespace vexa
