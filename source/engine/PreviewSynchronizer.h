#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace vexa
{

class HostState;
class SampleFile;
class SamplerState;
class SettingsState;
class TimeStretchSampler;
class VexaModel;

// Keeps the preview in time with the host: every block it reads the host's
// tempo and transport, hands the tempo to the sampler and, while the host
// plays, starts a pending preview exactly on the next boundary of the launch
// quantum by putting the trigger event into the block's MIDI buffer.
//
// Threads: processBlock() and hostBlock() run on the audio thread and only
// touch atomics and the sampler's atomic setters; every other member is for
// the message thread. The HOST and SAMPLER states are written on the message
// thread only, by a timer that copies what the audio thread published.
class PreviewSynchronizer : public juce::ChangeListener,
                            private juce::Timer
{
public:
    // One block of the host's transport, built from its play head.
    struct HostBlockInfo
    {
        double bpm = 120.0;
        bool isPlaying = false;
        double ppqPosition = 0.0;
        double phase = 0.0;
        double endPhase = 0.0;
        double samplesPerBeat = 0.0;
        double blockBeats = 0.0;
    };

    static constexpr double defaultSampleRate = 44100.0;
    // How often the HOST state's runtime values are brought up to date.
    static constexpr int stateUpdateIntervalMs = 30;

    PreviewSynchronizer (TimeStretchSampler& sampler, SettingsState& settings);
    ~PreviewSynchronizer() override;

    //==============================================================================
    // Message thread
    void attach (VexaModel& model);
    // Only the first host state is taken; later calls are ignored.
    void setHostState (HostState* state);
    void setSamplerState (SamplerState* state);
    void detach();
    bool isAttached() const noexcept { return hostState != nullptr; }

    void setSampleRate (double rate) noexcept { sampleRate.store (rate); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    void startPreview();
    void stopPreview();
    // Ends the sounding note, hands the item to the sampler and starts it now
    // or on the next boundary. False when the sampler refused the item.
    bool loadAndStart (const SampleFile& item);
    // The sampler was given or lost a sample some other way.
    void sampleChanged();
    void resetLaunch() noexcept;

    // Copies what the audio thread published into the HOST and SAMPLER states now.
    void updateStates();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Any thread
    bool startsImmediately() const noexcept;
    bool isLaunched() const noexcept { return launched.load(); }
    double getLaunchOffset() const noexcept { return launchOffset.load(); }
    bool isLaunchPending() const noexcept { return launchPending.load(); }

    //==============================================================================
    // Audio thread
    void processBlock (int numFrames, juce::MidiBuffer& midi, juce::AudioPlayHead* playHead) noexcept;
    void hostBlock (HostBlockInfo& info, int numFrames, juce::MidiBuffer& midi) noexcept;

private:
    void timerCallback() override;
    void readSettings();
    void setPending (bool pending);
    void refreshPreviewPlaying();

    TimeStretchSampler& sampler;
    SettingsState& settings;
    // Some plug-in formats detach on the host's thread while this object's
    // timer runs on their own message thread: the two meet under this lock.
    juce::CriticalSection attachLock;
    HostState* hostState = nullptr;
    SamplerState* samplerState = nullptr;
    double lastHostTempoApplied = 0.0;

    // What the message thread tells the audio thread.
    std::atomic<bool> itemLoaded { false };
    std::atomic<double> lengthInBeats { 0.0 };
    std::atomic<float> launchQuantise { 4.0f };
    std::atomic<bool> retrigger { false };
    std::atomic<bool> loopPreview { false };
    std::atomic<bool> syncActive { false };
    std::atomic<double> sampleRate { defaultSampleRate };

    // Shared launch state; the audio thread publishes, the message thread mirrors.
    std::atomic<bool> launched { false };
    std::atomic<bool> launchPending { false };
    std::atomic<double> launchOffset { 0.0 };
    std::atomic<double> launchProgress { 0.0 };
    std::atomic<double> beatPhase { 0.0 };
    std::atomic<double> hostTempo { 0.0 };   // 0 until a block brings one
    std::atomic<double> samplerTempo { 0.0 };

    // lastBlock, as the message thread needs it.
    std::atomic<bool> lastBlockPlaying { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewSynchronizer)
};

} // namespace vexa
