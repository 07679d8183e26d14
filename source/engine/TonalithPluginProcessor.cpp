#include "engine/TonalithPluginProcessor.h"

#include "engine/HostParameters.h"
#include "platform/ThreadHeapTopRelease.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"

#include <cmath>

namespace vexa
{

// The one-off thread that runs the controller's start-up.
class TonalithPluginProcessor::StartupThread : public juce::Thread
{
public:
    explicit StartupThread (ProcessorController& controllerToStart)
        : juce::Thread ("anonymous"), controllerToStart (controllerToStart) {}

    void run() override
    {
        const ThreadHeapTopRelease releaseAtTheEnd;
        controllerToStart.startup();
    }

private:
    ProcessorController& controllerToStart;
};

juce::AudioProcessor::BusesProperties TonalithPluginProcessor::makeBusesProperties()
{
    return BusesProperties().withOutput (outputBusName, juce::AudioChannelSet::stereo(), true);
}

TonalithPluginProcessor::TonalithPluginProcessor (ControllerFactory makeController, EditorFactory makeEditor)
    : MessageThreadExclusion (Start::excluded),
      juce::AudioProcessor (makeBusesProperties()),
      instanceIndex (liveProcessors),
      parameters (*this, nullptr, HostParameters::stateType, HostParameters::createLayout()),
      sampler (*log),
      editorFactory (std::move (makeEditor))
{
    // The parameter's own value: a host's change sets it at once on the audio
    // thread, where the parameter state's copy follows only later.
    filtersEnabled = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (HostParameters::filtersEnabled));

    if (makeController)
        controller = makeController (*this);

    actionMapper.setController (controller.get());

    ++liveProcessors;
    writeStartupBlock();

    if (controller != nullptr)
    {
        controller->setProcessor (this);
        controller->setStartingUp (true);
        controller->setSampler (&sampler);

        // Another process runs the system: this instance stays inert for its life.
        if (instanceDetector->check())
        {
            juce::MessageManager::callAsync ([weakThis = juce::WeakReference<TonalithPluginProcessor> (this)]
            {
                if (auto* processor = weakThis.get())
                    processor->launchStartup();
            });
        }
        else
        {
            mismatched = true;
        }

        controller->logUsageEvent (processorCreatedEvent, {});
    }

    handleUpgradeMarker();

    sampler.attachParameters (parameters);
    parameters.addParameterListener (HostParameters::random, &actionMapper);
    parameters.addParameterListener (HostParameters::randomBack, &actionMapper);

    startTimer (messageRelayIntervalMs);

    // Built: what was posted meanwhile (the start-up) may run.
    release();
}

TonalithPluginProcessor::~TonalithPluginProcessor()
{
    stopTimer();

    // The start-up may still run; it uses the controller, so it ends first,
    // and none starts after this. It is joined before the message thread is
    // kept out, in case it waits for that thread.
    {
        const std::lock_guard<std::mutex> sl (startupLock);
        closing = true;
    }

    if (startupThread != nullptr)
    {
        startupThread->signalThreadShouldExit();
        startupThread->waitForThreadToExit (-1);
    }

    // Nothing posted to the message thread (a restore handed over, a timer)
    // runs from here until the last member and base have gone.
    acquire();

    if (controller != nullptr)
    {
        controller->logUsageEvent (processorDestroyedEvent, controller->getSearchMetrics());
        controller->shutdown();
    }

    // No pause to let threads settle: the start-up thread was joined above
    // and the controller joins its jobs before it goes.
    --liveProcessors;

    parameters.removeParameterListener (HostParameters::random, &actionMapper);
    parameters.removeParameterListener (HostParameters::randomBack, &actionMapper);
    actionMapper.setController (nullptr);

    synchronizer.detach();

    if (controller != nullptr)
    {
        controller->setSampler (nullptr);
        controller->setProcessor (nullptr);
    }

    controller.reset();
}

void TonalithPluginProcessor::writeStartupBlock()
{
    log->log ("Processor:: INFO BLOCK START **************************");
    log->log ("Version " + juce::String (version) + getFormatSuffix());
    log->log ("Platform: " + juce::SystemStats::getOperatingSystemName());
    log->log ("Num instances " + juce::String (liveProcessors));
    log->log ("Processor:: INFO BLOCK END ****************************");
}

juce::String TonalithPluginProcessor::getFormatSuffix() const
{
    switch (wrapperType)
    {
        case wrapperType_VST:        return " VST";
        case wrapperType_VST3:       return " VST3";
        case wrapperType_AudioUnit:  return " AU";
        case wrapperType_AAX:        return " AAX";
        case wrapperType_Standalone: return " Standalone";
        default:                     return " Unknown";
    }
}

void TonalithPluginProcessor::handleUpgradeMarker()
{
    const auto dataFolder = getDataFolder();

    if (dataFolder == juce::File())
        return;

    const auto marker = dataFolder.getChildFile (upgradeMarkerName);

    if (! marker.existsAsFile())
        return;

    log->log ("Processor:: Plugin was upgraded!");

    if (controller != nullptr)
        controller->logUsageEvent (pluginUpgradedEvent, {});

    marker.deleteFile();
}

void TonalithPluginProcessor::launchStartup()
{
    const std::lock_guard<std::mutex> sl (startupLock);

    if (controller == nullptr || startupThread != nullptr || closing)
        return;

    startupThread = std::make_unique<StartupThread> (*controller);
    startupThread->startThread();
}

bool TonalithPluginProcessor::isStartupRunning() const
{
    const std::lock_guard<std::mutex> sl (startupLock);
    return startupThread != nullptr && startupThread->isThreadRunning();
}

//==============================================================================
void TonalithPluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    sampler.prepare (samplesPerBlock, sampleRate);
    synchronizer.setSampleRate (sampleRate);
}

void TonalithPluginProcessor::releaseResources() {}

bool TonalithPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Inputs are ignored; the instrument plays into one stereo output.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TonalithPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // Output buffers may be a wrapper's scratch memory: while nothing renders
    // they must still hold silence, not whatever was there.
    if (controller == nullptr || controller->isStartingUp())
    {
        sampler.holdNotes (midi);
        buffer.clear();
        return;
    }

    const auto numSamples = buffer.getNumSamples();

    // The editor learns of a played note from the message thread, not from here.
    for (const auto event : midi)
    {
        if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0)
        {
            noteOnPending.store (true);
            break;
        }
    }

    const auto latency = getLatencyRule();

    if (latency != lastRecordedLatency)
    {
        lastRecordedLatency = latency;
        latencyToReport.store (latency);
    }

    sampler.setFiltersEnabled (filtersEnabled != nullptr && filtersEnabled->get());
    buffer.clear();
    synchronizer.processBlock (numSamples, midi, getPlayHead());
    sampler.render (buffer, midi, numSamples);
    midi.clear();
    pushLevels (buffer, numSamples);
}

void TonalithPluginProcessor::pushLevels (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    const auto rightChannel = juce::jmin (1, buffer.getNumChannels() - 1);

    if (useRmsMetering.load())
        levels.push (buffer.getRMSLevel (0, 0, numSamples), buffer.getRMSLevel (rightChannel, 0, numSamples));
    else
        levels.push (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (rightChannel, 0, numSamples));
}

std::pair<double, double> TonalithPluginProcessor::getOutputLevels()
{
    return levels.readAndClear (useRmsMetering.load());
}

int TonalithPluginProcessor::getLatencyRule() const
{
    return sampler.getLatencySamples();
}

void TonalithPluginProcessor::reportLatency()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        setLatencySamples (getLatencyRule());
    else
        latencyToReport.store (getLatencyRule());
}

void TonalithPluginProcessor::timerCallback()
{
    // The host hears of latency and the editor of notes on this thread only.
    const auto latency = latencyToReport.exchange (-1);

    if (latency >= 0)
        setLatencySamples (latency);

    if (noteOnPending.exchange (false))
        sendChangeMessage();

    actionMapper.dispatchPending();
}

//==============================================================================
bool TonalithPluginProcessor::loadItem (const std::shared_ptr<SampleFile>& item, bool play)
{
    if (controller == nullptr || item == nullptr)
        return false;

    // The first load of an instance never plays.
    const auto firstLoad = controller->takeFirstLoad();
    const auto start = ! firstLoad && play && controller->isAutoPlayOn();

    const auto loaded = start ? synchronizer.loadAndStart (*item) : sampler.setSampleFile (*item);

    if (! loaded)
    {
        if (auto* selected = controller->getModel().getSelectedSampleState())
            selected->refresh();

        return false;
    }

    if (! start)
    {
        synchronizer.sampleChanged();
        synchronizer.resetLaunch();
    }

    return true;
}

bool TonalithPluginProcessor::playSampleFromFile (const std::shared_ptr<AudioLibraryItem>& item, bool play)
{
    if (item == nullptr)
        return false;

    const auto& file = item->getFile();
    const auto present = file != juce::File() && file.existsAsFile();
    const auto status = item->getDownloadStatus();
    const auto local = DownloadStatus::isOnDisk (status);
    const auto& preview = item->getPreviewFile();
    const auto previewOk = preview != juce::File() && preview.existsAsFile();
    const auto storeItem = status == DownloadStatus::remote || status == DownloadStatus::downloading;

    if ((! present && local) || (storeItem && ! previewOk && ! local))
    {
        log->log ("PluginProcessor:: Play sample from file, missing file " + file.getFullPathName());
        sampler.clearItems();
        synchronizer.sampleChanged();
        item->setFileMissing (true);
        return false;
    }

    log->log ("PluginProcessor:: Audio Item Selected " + file.getFullPathName());
    // A library item's file id is its list id; its sample id is set only for a restored state.
    sampler.setSampleIdentity (item->getListId(), item->getSourceId());

    const auto loaded = loadItem (item, play);

    if (loaded)
        reportLatency();

    return loaded;
}

void TonalithPluginProcessor::startPreview()
{
    synchronizer.startPreview();
}

void TonalithPluginProcessor::stopPreview()
{
    synchronizer.stopPreview();
}

void TonalithPluginProcessor::stopNote()
{
    sampler.stopNote();
}

void TonalithPluginProcessor::unloadSample()
{
    sampler.unloadSample();
    synchronizer.sampleChanged();
}

//==============================================================================
juce::AudioProcessorEditor* TonalithPluginProcessor::createEditor()
{
    log->log ("Processor:: Create Editor");
    tooltipWindow->setOpaque (false);
    return editorFactory ? editorFactory (*this) : nullptr;
}

bool TonalithPluginProcessor::hasEditor() const { return true; }

const juce::String TonalithPluginProcessor::getName() const { return JucePlugin_Name; }

bool TonalithPluginProcessor::acceptsMidi() const { return true; }
bool TonalithPluginProcessor::producesMidi() const { return false; }
bool TonalithPluginProcessor::isMidiEffect() const { return false; }
double TonalithPluginProcessor::getTailLengthSeconds() const { return 0.0; }

int TonalithPluginProcessor::getNumPrograms() { return 1; }
int TonalithPluginProcessor::getCurrentProgram() { return 0; }
void TonalithPluginProcessor::setCurrentProgram (int) {}
const juce::String TonalithPluginProcessor::getProgramName (int) { return {}; }
void TonalithPluginProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TonalithPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    log->log ("Processor::Saving state");

    if (controller != nullptr)
        controller->saveState (destData, parameters.copyState());

    // The chunk holds the account's user name: its size is logged, never its content.
    log->log ("Processor::BLOCK " + juce::String ((juce::int64) destData.getSize()) + " bytes");
}

void TonalithPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    log->log ("Processor:: Set state information");

    if (controller == nullptr)
        return;

    // Notes from now on wait for the sample the state names, if any.
    sampler.awaitRestoredSample();
    const auto restored = controller->loadState (data, sizeInBytes);

    if (restored.isValid() && restored.hasType (HostParameters::stateType))
        parameters.replaceState (restored);

    // The controller calls applyRestoredState on the message thread once the
    // model holds the restored tree.
    reportLatency();
}

void TonalithPluginProcessor::applyRestoredState()
{
    auto& model = controller->getModel();
    synchronizer.attach (model);

    if (auto* samplerState = model.getSamplerState())
        sampler.setMidiPlaybackMode (samplerState->getMidiPlaybackMode());

    if (auto* stretch = model.getTimestretcherState())
    {
        sampler.setStretchEnabled (stretch->stretchEnabled.get());
        // Taken by the stretcher that the next prepare builds.
        sampler.setBaseOptions (stretch->getOptions());
    }

    const auto& record = controller->getCurrentSampleRecord();

    if (record.getFile() != juce::File() && record.getFile().existsAsFile())
    {
        log->log ("Processor:: Using previously selected sample");

        if (! sampler.setSampleFile (record))
            if (auto* selected = model.getSelectedSampleState())
                selected->refresh();

        sampler.setSampleIdentity (record.getSampleId(), record.getSourceId());
        synchronizer.sampleChanged();
    }

    // Its load, if any, is queued: notes now wait only for that.
    if (! controller->isRestoredSampleAwaited())
        sampler.restoredSampleSettled();

    reportLatency();
}

} // namespace vexa
