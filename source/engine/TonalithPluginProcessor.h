#pragma once

#include "engine/ActionMapper.h"
#include "engine/InstanceDetector.h"
#include "engine/LevelHistory.h"
#include "engine/PreviewSynchronizer.h"
#include "engine/ProcessorController.h"
#include "engine/TimeStretchSampler.h"
#include "platform/MainLog.h"
#include "platform/MessageThreadExclusion.h"
#include "platform/PooledStringsRelease.h"
#include "platform/ThreadCacheReserve.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace vexa
{

class AudioLibraryItem;
class SampleFile;
class SettingsState;

// The host-facing processor of one plug-in instance: its parameters, state
// chunk, audio callback, latency and output levels. It owns the instance's
// controller, which a higher layer makes through the factory it is given, as
// it makes the editor. Host threads: the message thread for everything but
// processBlock (audio thread) and the state calls (the host's choice).
// Some formats build and destroy it on a host thread beside a message thread
// of the framework's own: the message thread is kept out of both (the first
// base goes last, so the exclusion spans every member and base).
class TonalithPluginProcessor : private MessageThreadExclusion,
                                public juce::AudioProcessor,
                                public juce::ChangeBroadcaster,
                                public juce::ChangeListener,
                                private juce::Timer
{
public:
    using ControllerFactory = std::function<std::unique_ptr<ProcessorController> (TonalithPluginProcessor&)>;
    using EditorFactory = std::function<juce::AudioProcessorEditor* (TonalithPluginProcessor&)>;

    explicit TonalithPluginProcessor (ControllerFactory makeController, EditorFactory makeEditor = {});
    ~TonalithPluginProcessor() override;

    static juce::AudioProcessor::BusesProperties makeBusesProperties();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    //==============================================================================
    // Loads an item into the preview engine and, when asked and allowed, starts it.
    virtual bool loadItem (const std::shared_ptr<SampleFile>& item, bool play);
    virtual bool isLinkEnabled() const { return false; }
    virtual void startPreview();
    virtual void stopPreview();

    // Item selection's hands on the engine: release the sounding preview,
    // forget the current sample, make a loaded sample current at once.
    void stopNote();
    void unloadSample();

    // Message thread, once the model holds a restored state: binds the
    // synchroniser, applies the sampler settings, loads the restored sample.
    void applyRestoredState();
    PreviewSynchronizer& getSynchronizer() noexcept { return synchronizer; }

    // Checks the item's file, then loads it through loadItem.
    bool playSampleFromFile (const std::shared_ptr<AudioLibraryItem>& item, bool play);

    // Read and empty the level histories; (0, 0) when nothing was played since.
    std::pair<double, double> getOutputLevels();
    void setUseRmsMetering (bool useRms) noexcept { useRmsMetering.exchange (useRms); }
    bool isUsingRmsMetering() const noexcept { return useRmsMetering.load(); }

    void setZeroLatency (bool on) { sampler.setZeroLatency (on); }
    int getLatencyRule() const;
    void reportLatency();

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    TimeStretchSampler& getSampler() noexcept { return sampler; }
    ProcessorController* getController() const noexcept { return controller.get(); }
    int getInstanceIndex() const noexcept { return instanceIndex; }
    bool isMismatched() const noexcept { return mismatched; }
    bool isStartupRunning() const;

    // Live processors of the process; message thread.
    static int getLiveProcessorCount() noexcept { return liveProcessors; }

    static constexpr const char* outputBusName = "Ouput";
    static constexpr const char* version = JucePlugin_VersionString; // set by the build
    static constexpr const char* upgradeMarkerName = "plugin.upgraded";
    static constexpr int latencyWithoutStretcher = TimeStretchSampler::latencyBeforeStretcher;
    static constexpr int messageRelayIntervalMs = 20;

    // Usage event types sent by the processor.
    static constexpr int processorCreatedEvent = 0;
    static constexpr int processorDestroyedEvent = 1;
    static constexpr int pluginUpgradedEvent = 5;

private:
    class StartupThread;

    void timerCallback() override;
    void launchStartup();
    void writeStartupBlock();
    void handleUpgradeMarker();
    juce::String getFormatSuffix() const;
    void pushLevels (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    static inline int liveProcessors = 0;

    // First, so that it goes after every other member: the heap cache's
    // blocks moved off the instances' pages once the last is gone, the
    // pooled names it frees among them.
    juce::SharedResourcePointer<ThreadCacheReserve> threadCacheReserve;
    PooledStringsRelease pooledStringsRelease;

    const int instanceIndex;
    std::atomic<bool> useRmsMetering { false };
    bool mismatched = false;
    LevelHistory levels;

    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    juce::SharedResourcePointer<MainLog> log;

    juce::AudioProcessorValueTreeState parameters;
    // Declared after the parameters, which it listens to.
    TimeStretchSampler sampler;
    juce::SharedResourcePointer<SettingsState> settings;
    PreviewSynchronizer synchronizer { sampler, *settings };
    juce::AudioParameterBool* filtersEnabled = nullptr;
    ActionMapper actionMapper;
    std::unique_ptr<ProcessorController> controller;
    EditorFactory editorFactory;
    mutable std::mutex startupLock;   // guards the two below: message thread and destructor
    std::unique_ptr<StartupThread> startupThread;
    bool closing = false;
    juce::SharedResourcePointer<InstanceDetector> instanceDetector;

    // Written on the audio thread, acted on by the timer on the message thread.
    std::atomic<bool> noteOnPending { false };
    std::atomic<int> latencyToReport { -1 };
    int lastRecordedLatency = -1;   // audio thread only

    JUCE_DECLARE_WEAK_REFERENCEABLE (TonalithPluginProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonalithPluginProcessor)
};

} // namespace vexa
