#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/CycleLabel.h"
#include "ui/sampleview/ParameterFollower.h"
#include "ui/sampleview/SamplePlaybackMode.h"
#include "ui/kit/ArrowHoverButton.h"

namespace vexa
{

class SamplerState;
class SelectedSampleState;

// The left part of the playback bar: the MIDI playback mode ("Loop", "Full",
// "Stop") and the selected sample's playback direction. It is where host
// automation of both reaches the engine and the state: followers bring the
// newest values to the message thread. Message thread.
class MIDIPlaybackPanel : public ActionComponent,
                          public juce::ChangeListener
{
public:
    MIDIPlaybackPanel();
    ~MIDIPlaybackPanel() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    CycleLabel& getModeLabel() noexcept { return modeLabel; }
    SamplePlaybackMode& getPlaybackModeWidget() noexcept { return playbackMode; }
    ParameterFollower& getMidiModeFollower() noexcept { return midiModeFollower; }
    ParameterFollower& getDirectionFollower() noexcept { return directionFollower; }

    static constexpr int panelWidth = 254;
    static constexpr int followIntervalMs = 100;
    static const juce::StringArray& modeNames();

private:
    void applyHostMidiMode (float choice);
    void applyHostDirection (float choice);

    ArrowHoverButton previousButton { {}, 0.5f, juce::Colour (Palette::dimGrey), juce::Colour (Palette::hover) };
    ArrowHoverButton nextButton { {}, 0.0f, juce::Colour (Palette::dimGrey), juce::Colour (Palette::hover) };
    CycleLabel modeLabel;
    SamplePlaybackMode playbackMode;
    SamplerState* samplerState = nullptr;
    SelectedSampleState* selectedSample = nullptr;
    ParameterFollower midiModeFollower;
    ParameterFollower directionFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIPlaybackPanel)
};

} // namespace vexa
