/*
 * Carries changes of playback, stretching, pitch, level, preview, markers and tuning to the places
 * that hold them: the model's state objects, the saved settings, the sampler and the host's
 * parameters. A typical setter writes the state first and then the sampler, while the next and
 * previous steps also write the matching host parameter as a value from 0 to 1. Changes that bear
 * on stretching or latency end with a latency report through the processor. The processor and the
 * sampler are set from outside and may be null, in which case their share of a change is skipped.
 */
#include "controller/SamplerActions.h"

#include "controller/PathCheckedFileChooser.h"
#include "engine/HostParameters.h"
#include "engine/TimeStretchSampler.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/HostState.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"

namespace vexa
{

namespace
{
    // The modes run from 0 to 2; the stepping methods wrap around at this count.
    constexpr int midiModeCount = 3;
    constexpr int lastPlaybackMode = 3;

    // Spreads the four modes over the parameter's range in steps of a third, so mode 2 becomes
    // 0.666. A mode outside 0 to 3 gives 0, the value of mode 0.
    float playbackModeValue (int mode)
    {
        switch (mode)
        {
            case 1:  return 0.333f;
            case 2:  return 0.666f;
            case 3:  return 1.0f;
            default: return 0.0f;
        }
    }
}

SamplerActions::SamplerActions (VexaModel& modelToUse, SettingsState& settingsToUse, MainLog& logToUse)
    : model (modelToUse), settings (settingsToUse), log (logToUse)
{
}

SamplerActions::~SamplerActions() = default;

// Keeps a plain pointer without owning it. Null is allowed and must be set before the processor
// goes away, since the methods here test for nothing but null. The same holds for the sampler
// below.
void SamplerActions::setProcessor (TonalithPluginProcessor* processorToUse) { processor = processorToUse; }
void SamplerActions::setSampler (TimeStretchSampler* samplerToUse) { sampler = samplerToUse; }

// Expects a value already scaled to 0 to 1, not the parameter's own units. An id that the
// parameter state does not know is ignored.
void SamplerActions::setParameter (const juce::String& id, float normalisedValue)
{
    if (processor == nullptr)
        return;

    if (auto* parameter = processor->getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (normalisedValue);
}

//==============================================================================
void SamplerActions::setPlaybackMode (int mode)
{
    // Limited before the cast, so the state holds one of the modes 0 to 3; a mode of 7 is kept as
    // 3. The host parameter is not written here, unlike in the next and previous steps.
    if (auto* selected = model.getSelectedSampleState())
        selected->playbackMode = (PlaybackMode) juce::jlimit (0, lastPlaybackMode, mode);

    if (sampler != nullptr)
        sampler->setPlaybackMode (mode);
}

void SamplerActions::nextPlaybackMode()
{
    // The model works out the new mode and returns it, so the sampler gets the same one.
    const auto mode = model.nextPlaybackMode();

    if (sampler != nullptr)
        sampler->setPlaybackMode (mode);

    // Must follow the sampler's change, because the parameter value is read back from the sampler.
    updatePlaybackModeParameter();
}

void SamplerActions::previousPlaybackMode()
{
    const auto mode = model.previousPlaybackMode();

    if (sampler != nullptr)
        sampler->setPlaybackMode (mode);

    updatePlaybackModeParameter();
}

void SamplerActions::updatePlaybackModeParameter()
{
    if (sampler != nullptr)
        setParameter (HostParameters::playbackMode, playbackModeValue (sampler->getPlaybackMode()));
}

//==============================================================================
void SamplerActions::setStretchToHost (bool on)
{
    log.log ("AppActions::setStretchToHost " + juce::String (on ? " yes." : " no."));

    if (auto* stretch = model.getTimestretcherState())
        stretch->stretchEnabled = on;

    if (sampler != nullptr)
        sampler->setStretchEnabled (on);

    // Comes last, so that the processor reports after the sampler has taken the new switch.
    updateLatency();
}

void SamplerActions::toggleStretchToHost()
{
    // Without the state there is no current value to invert, so nothing changes.
    if (auto* stretch = model.getTimestretcherState())
        setStretchToHost (! stretch->stretchEnabled.get());
}

// Pushes the whole stretch state to the sampler, the on switch as well as the options, and then
// reports the latency. Call it after the state has been changed.
void SamplerActions::applyStretchOptions()
{
    auto* stretch = model.getTimestretcherState();

    if (stretch == nullptr)
        return;

    if (sampler != nullptr)
    {
        sampler->setStretchEnabled (stretch->stretchEnabled.get());
        sampler->applyStretchOptions (*stretch);
    }

    updateLatency();
}

void SamplerActions::updateStretchType()
{
    auto* stretch = model.getTimestretcherState();

    if (stretch == nullptr)
        return;

    applyStretchOptions();

    // The three presets lie evenly on the parameter's range: 0, 0.5 and 1. Another preset still
    // reaches the sampler through applyStretchOptions but leaves the parameter alone.
    switch (stretch->stretchPreset.get())
    {
        case 0: setParameter (HostParameters::stretchType, 0.0f); break;
        case 1: setParameter (HostParameters::stretchType, 0.5f); break;
        case 2: setParameter (HostParameters::stretchType, 1.0f); break;
        default: break;
    }
}

void SamplerActions::nextStretchPreset()
{
    if (auto* stretch = model.getTimestretcherState())
        stretch->nextPreset();

    // Reads the preset back from the state, so the step above has to come first.
    updateStretchType();
}

void SamplerActions::previousStretchPreset()
{
    if (auto* stretch = model.getTimestretcherState())
        stretch->previousPreset();

    updateStretchType();
}

void SamplerActions::toggleZeroLatency()
{
    // The setting is flipped and saved even without a sampler; the sampler then gets the value
    // read back from the settings.
    settings.zeroLatency = ! settings.zeroLatency.get();
    settings.save();

    if (sampler != nullptr)
        sampler->setZeroLatency (settings.zeroLatency.get());

    updateLatency();
}

// The processor tells the host only when the value differs from the last one.
void SamplerActions::updateLatency()
{
    if (processor != nullptr)
        processor->reportLatency();
}

//==============================================================================
void SamplerActions::setMidiMode (int mode)
{
    // Without a sampler the state keeps its old mode as well.
    if (sampler == nullptr)
        return;

    sampler->setMidiPlaybackMode (mode);

    if (auto* samplerState = model.getSamplerState())
        samplerState->setMidiPlaybackMode (mode);
}

void SamplerActions::nextMidiMode()
{
    if (auto* samplerState = model.getSamplerState())
    {
        // Wraps from the last mode to the first: (2 + 1) % 3 is 0.
        const auto mode = (samplerState->getMidiPlaybackMode() + 1) % midiModeCount;
        setMidiMode (mode);
        updateMidiModeParameter (mode);
    }
}

void SamplerActions::previousMidiMode()
{
    if (auto* samplerState = model.getSamplerState())
    {
        // The count is added first because the remainder of a negative number is negative in C++.
        // From mode 0 this gives (0 + 3 - 1) % 3, which is 2, where (0 - 1) % 3 would give -1.
        const auto mode = (samplerState->getMidiPlaybackMode() + midiModeCount - 1) % midiModeCount;
        setMidiMode (mode);
        updateMidiModeParameter (mode);
    }
}

void SamplerActions::updateMidiModeParameter (int mode)
{
    // Modes 0, 1 and 2 become 0, 0.5 and 1. The factor fits three modes and has to change along
    // with midiModeCount.
    setParameter (HostParameters::midiMode, (float) juce::jlimit (0, midiModeCount - 1, mode) * 0.5f);
}

//==============================================================================
void SamplerActions::setTranspose (float amount, bool updateParameter)
{
    log.log ("SamplerActions:: setTranspose " + juce::String (amount));

    if (auto* samplerState = model.getSamplerState())
        samplerState->transposeAmount = amount;

    if (sampler != nullptr)
        sampler->setTranspose ((double) amount);

    // Maps the range from -maxTranspose to +maxTranspose onto 0 to 1, so no transposition is 0.5.
    // A caller that is itself reacting to this parameter can pass false to avoid writing it back.
    if (updateParameter)
        setParameter (HostParameters::transpose, (amount + HostParameters::maxTranspose) / (2.0f * HostParameters::maxTranspose));
}

void SamplerActions::setTargetKey (int key)
{
    log.log ("AppActions:: setTargetKey " + juce::String (key));

    if (auto* samplerState = model.getSamplerState())
    {
        // Key 0 stands for no target key: it switches the use of the key off, and the sampler is
        // given the 0 too.
        samplerState->useTargetKey = key != 0;
        samplerState->targetKey = key;
    }

    if (sampler != nullptr)
        sampler->setTargetKey (key);
}

//==============================================================================
void SamplerActions::setUseNormalise (bool on)
{
    if (auto* samplerState = model.getSamplerState())
    {
        samplerState->useNormalise = on;
        samplerState->sendChangeMessage();

        // The sampler takes the switch and the level together, so the one that is not changing
        // comes from the state. This is why nothing reaches the sampler when the state is missing.
        if (sampler != nullptr)
            sampler->setNormalise (on, samplerState->normaliseLevel.get());
    }
}

void SamplerActions::setNormaliseLevel (float decibels)
{
    if (auto* samplerState = model.getSamplerState())
    {
        samplerState->normaliseLevel = decibels;
        samplerState->sendChangeMessage();

        if (sampler != nullptr)
            sampler->setNormalise (samplerState->useNormalise.get(), decibels);
    }
}

float SamplerActions::getNormaliseLevel() const
{
    if (auto* samplerState = model.getSamplerState())
        return samplerState->normaliseLevel.get();

    return 0.0f;
}

// The choice is kept in three places: the processor that meters, the settings that are saved, and
// the sampler state.
void SamplerActions::setUseRMSMetering (bool on)
{
    if (processor != nullptr)
        processor->setUseRmsMetering (on);

    settings.useRMSMetering = on;
    settings.save();

    if (auto* samplerState = model.getSamplerState())
        samplerState->useRMSMetering = on;
}

// Reads the parameter's atomic raw value, which is in the parameter's own units and not scaled to
// 0 to 1. Without a processor or the parameter the result is 1.
float SamplerActions::getGain() const
{
    if (processor != nullptr)
        if (auto* gain = processor->getParameterState().getRawParameterValue (HostParameters::gain))
            return gain->load();

    return 1.0f;
}

//==============================================================================
void SamplerActions::togglePreview (bool stopIfPlaying)
{
    if (processor == nullptr)
        return;

    // Stops only when the caller asks for it and a preview is playing. With stopIfPlaying false,
    // startPreview is called even during a preview.
    if (stopIfPlaying && sampler != nullptr && sampler->isPreviewPlaying())
        processor->stopPreview();
    else
        processor->startPreview();
}

void SamplerActions::stopPreview()
{
    if (processor != nullptr)
        processor->stopPreview();
}

void SamplerActions::startFromPosition (double fraction)
{
    if (sampler != nullptr)
        sampler->startFromPosition (fraction);
}

void SamplerActions::toggleLoopPreview()
{
    settings.loopPreview = ! settings.loopPreview.get();
    settings.save();

    if (sampler != nullptr)
        sampler->setLoopPreview (settings.loopPreview.get());
}

void SamplerActions::toggleRetriggerEveryQuantum()
{
    if (auto* host = model.getHostState())
        host->toggleRetrigger();
}

//==============================================================================
bool SamplerActions::setSampleStart (double fraction)
{
    auto* selected = model.getSelectedSampleState();

    // Compared as the state keeps them, so a start equal to the end is refused.
    if (selected == nullptr || (float) fraction >= selected->endPoint.get())
        return false;

    const auto item = model.getSelectedItem();

    if (item != nullptr)
    {
        selected->startPoint = (float) fraction;
        item->setStartPoint (juce::jlimit (0.0, 1.0, fraction));
    }
    else
    {
        log.log (noSelectedItem);
    }

    if (sampler != nullptr)
    {
        sampler->setPlayStart (fraction);
        // The loop begins at the start marker only while the item's end marker is on; otherwise it
        // begins at the start of the sample.
        sampler->setLoopStart (item != nullptr && item->isEndMarkerEnabled() ? fraction : 0.0);
    }

    return item != nullptr;
}

bool SamplerActions::setSampleEnd (double fraction)
{
    auto* selected = model.getSelectedSampleState();

    if (selected == nullptr || (float) fraction <= selected->startPoint.get())
        return false;

    const auto item = model.getSelectedItem();

    // Unlike setSampleStart, this returns before the state or the sampler is touched.
    if (item == nullptr)
    {
        log.log (noSelectedItem);
        return false;
    }

    selected->endPoint = (float) fraction;
    item->setEndPoint (juce::jlimit (0.0, 1.0, fraction));

    if (sampler != nullptr)
    {
        // With the end marker off the new end is still kept in the state and the item, but the
        // sampler uses the whole sample. For a start of 0.2 and an end of 0.8 it gets 0.2 and 0.8
        // with the marker on, 0 and 1 with it off.
        const bool useEnd = item->isEndMarkerEnabled();
        sampler->setLoopStart (useEnd ? (double) selected->startPoint.get() : 0.0);
        sampler->setEndPosition (useEnd ? fraction : 1.0);
    }

    return true;
}

//==============================================================================
void SamplerActions::chooseTuningFile (std::function<void (const juce::File&)> onChosen)
{
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // Held in a member because launchAsync returns before the user has chosen; a local chooser
    // would be destroyed while its dialog is still open.
    chooser = std::make_unique<PathCheckedFileChooser> (tuningDialogTitle, juce::File(), tuningFilePattern, flags);

    chooser->launchAsync ([weakThis = juce::WeakReference<SamplerActions> (this),
                           onChosen = std::move (onChosen)] (const juce::Array<juce::File>& chosen)
    {
        auto* self = weakThis.get();

        // Cancelled: nothing changes.
        if (self == nullptr || chosen.isEmpty() || chosen.getFirst() == juce::File())
            return;
        // A callback given by the caller replaces the loading here, so that caller has to load the
        // file itself.
        if (onChosen != nullptr)
            onChosen (chosen.getFirst());
        else
            self->loadTuningFile (chosen.getFirst());
    });
}

bool SamplerActions::loadTuningFile (const juce::File& file)
{
    const auto tuning = loadScalaTuning (scale, file, log);

    // A file that gives no tuning leaves the sampler's current tuning in place.
    if (! tuning.has_value())
        return false;

    if (sampler != nullptr)
        sampler->setTuning (*tuning);

    return true;
}

void SamplerActions::resetTuning()
{
    if (sampler != nullptr)
        sampler->setTuning (TuningTable::makeEqualTempered());
}

void SamplerActions::setVisibleBottomPanel (LayoutState::GlobalControl panel)
{
    if (auto* layout = model.getLayoutState())
    {
        if (layout->visibleBottomPanel.get() != panel)
            layout->visibleBottomPanel = panel;

        // Sent even when the panel was already the visible one, so listeners hear of each request.
        layout->sendChangeMessage();
    }
}

} // namespace vexa
