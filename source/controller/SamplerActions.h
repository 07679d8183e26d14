#pragma once

#include "engine/ScalaScale.h"
#include "platform/MainLog.h"
#include "state/LayoutState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class PathCheckedFileChooser;
class SettingsState;
class TimeStretchSampler;
class TonalithPluginProcessor;
class VexaModel;

// How the editor's commands, menus and playback panels change the preview
// engine of one instance: each action writes its setting into the instance's
// state (or the process's settings, saved at once), pushes it into the
// sampler and, where a host parameter mirrors it, sets that parameter so the
// host sees the change. Owned by the instance's controller. Message thread.
class SamplerActions
{
public:
    SamplerActions (VexaModel& model, SettingsState& settings, MainLog& log);
    ~SamplerActions();

    // Null while unbound; actions then change only the state.
    void setProcessor (TonalithPluginProcessor* processor);
    void setSampler (TimeStretchSampler* sampler);

    // Playback direction (0 forward, 1 reverse, 2 and 3 ping-pong).
    void setPlaybackMode (int mode);
    void nextPlaybackMode();
    void previousPlaybackMode();
    void updatePlaybackModeParameter();

    // Time-stretch to the host.
    void setStretchToHost (bool on);
    void toggleStretchToHost();
    // The stretch state into the engine and the latency, without telling the
    // host (for changes that came from the host).
    void applyStretchOptions();
    void updateStretchType();
    void nextStretchPreset();
    void previousStretchPreset();
    void toggleZeroLatency();
    void updateLatency();

    // MIDI playback (0 Loop, 1 Full, 2 Stop).
    void setMidiMode (int mode);
    void nextMidiMode();
    void previousMidiMode();
    void updateMidiModeParameter (int mode);

    // Pitch.
    void setTranspose (float amount, bool updateParameter);
    void setTargetKey (int key);

    // Level and metering.
    void setUseNormalise (bool on);
    void setNormaliseLevel (float decibels);
    float getNormaliseLevel() const;
    void setUseRMSMetering (bool on);
    float getGain() const;

    // Preview.
    void togglePreview (bool stopIfPlaying);
    void stopPreview();
    void startFromPosition (double fraction);
    void toggleLoopPreview();
    void toggleRetriggerEveryQuantum();

    // Markers, as fractions of the sample. False when refused (the start at or
    // after the end, or the other way round) or, for the end, when nothing is
    // selected.
    bool setSampleStart (double fraction);
    bool setSampleEnd (double fraction);

    // Tuning.
    // Asks for a .scl file; the chosen file is loaded, or handed to
    // `onChosen` when given (cancelled: nothing happens).
    void chooseTuningFile (std::function<void (const juce::File&)> onChosen = {});
    bool loadTuningFile (const juce::File& file);
    void resetTuning();

    void setVisibleBottomPanel (LayoutState::GlobalControl panel);

    static constexpr const char* tuningDialogTitle = "Choose a file";
    static constexpr const char* tuningFilePattern = "*.scl";
    static constexpr const char* noSelectedItem = "AppActions:: Model has no selected item. This needs fixing.";

private:
    void setParameter (const juce::String& id, float normalisedValue);

    VexaModel& model;
    SettingsState& settings;
    MainLog& log;
    TonalithPluginProcessor* processor = nullptr;
    TimeStretchSampler* sampler = nullptr;
    ScalaScale scale;
    std::unique_ptr<PathCheckedFileChooser> chooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SamplerActions)
    JUCE_DECLARE_NON_COPYABLE (SamplerActions)
};

} // namespace vexa
