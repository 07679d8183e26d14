#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

class HostState;
class TimestretcherState;
struct StretchOptions;

// The developer page: the preview stretcher's options tried live on the
// sampler (the saved time-stretch state is left alone and only followed),
// its ratios and latency, the host's beat phase as a growing line, loading a
// tuning, Reset Everything, the new-content flag and one test toast of each
// kind. Message thread.
class DebugView : public ActionComponent,
                  public juce::ChangeListener,
                  private juce::Timer
{
public:
    DebugView();
    ~DebugView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // Loads a chosen tuning; a file refused keeps the previous tuning and says so.
    void loadTuning (const juce::File& file);
    // One pass of the 33 ms refresh.
    void tick() { timerCallback(); }
    double getBeatPhase() const noexcept { return beatPhase; }
    StretchOptions getLiveOptions() const;

    juce::TextButton loadTuningButton, resetEverythingButton;
    juce::ComboBox transientsChoice { "Transient" }, detectorChoice { "Detector" }, windowChoice { "Window" },
        pitchChoice { "Pitch" };
    juce::Label stretcherReadout, linkReadout;
    juce::ToggleButton phaseToggle { "Phase" }, formantToggle { "Formant" }, smoothingToggle { "Smoothing" },
        pitchStretcherToggle { "Pitch Stretcher" }, newContentToggle { "New Content" };
    juce::TextButton infoToastButton { "I" }, successToastButton { "S" }, warningToastButton { "W" },
        errorToastButton { "E" };

    static constexpr int timerMs = 33;
    // The item id of an option whose value is 0 (an item id must not be 0).
    static constexpr int zeroOptionId = 1234;
    static constexpr const char* tuningRefusedTitle = "Tuning not loaded";
    static constexpr const char* tuningRefusedBody =
        "This file could not be read as a Scala tuning (.scl). The previous tuning is still in use.\n\n";

private:
    void timerCallback() override;
    void applyLiveOptions();
    void showTestToast (int kind);

    TimestretcherState* stretchState = nullptr;
    HostState* hostState = nullptr;
    double beatPhase = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugView)
};

} // namespace vexa
