#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{

class SampleFile;
class TimeStretchSampler;
class TonalithPluginProcessor;
class VexaModel;

// What the processor needs of its instance's controller, which lives in a
// higher layer and implements this. Message thread unless said otherwise.
class ProcessorController
{
public:
    virtual ~ProcessorController() = default;

    virtual VexaModel& getModel() = 0;
    virtual void setProcessor (TonalithPluginProcessor* processor) = 0;
    virtual void setSampler (TimeStretchSampler* sampler) = 0;
    // The selected sample of a restored state, when its file exists.
    virtual const SampleFile& getCurrentSampleRecord() = 0;
    // Whether that sample is still to be found: the library wasn't open when
    // the state came, and its record follows once it is.
    virtual bool isRestoredSampleAwaited() const { return false; }

    // Any thread; the audio callback does nothing while it is set.
    virtual void setStartingUp (bool starting) = 0;
    virtual bool isStartingUp() const = 0;

    // Runs on the instance's start-up thread; true when the instance may run.
    virtual bool startup() = 0;

    // True once: the first sample load of an instance never starts playback.
    virtual bool takeFirstLoad() = 0;
    virtual bool isAutoPlayOn() const = 0;

    // The host's thread of choice.
    virtual void saveState (juce::MemoryBlock& destination, const juce::ValueTree& parameters) = 0;
    virtual juce::ValueTree loadState (const void* data, int sizeInBytes) = 0;

    // Called by the processor's destructor before the controller goes.
    virtual void shutdown() = 0;
    virtual juce::var getSearchMetrics() = 0;
    virtual void logUsageEvent (int eventType, const juce::var& data) = 0;

    // The two button-like host parameters.
    virtual void selectRandomSample() = 0;
    virtual void selectPreviousRandomSample() = 0;
};

} // namespace vexa
