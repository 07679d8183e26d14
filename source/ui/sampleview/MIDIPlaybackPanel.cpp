/*
 * Connects the MIDI mode and the playback direction to the sampler, the selected sample and the
 * host. Clicks on the arrows and the mode name go to the sampler actions, and the widgets are
 * updated when the states report a change. Host values arrive through two followers and go through
 * the same sampler actions. Actions must be set before init, whose registrations the destructor
 * undoes.
 */
#include "ui/sampleview/MIDIPlaybackPanel.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 labelColour = Palette::dimGrey;
    const juce::String helpTitle { "MIDI Mode" };
}

const juce::StringArray& MIDIPlaybackPanel::modeNames()
{
    // A name's position is its mode number: the state's mode indexes this list, and its size
    // bounds the modes accepted from the host.
    static const juce::StringArray names { "Loop", "Full", "Stop" };
    return names;
}

MIDIPlaybackPanel::MIDIPlaybackPanel()
    : midiModeFollower ([this] (float choice)
                        { applyHostMidiMode (choice); },
                        followIntervalMs),
      directionFollower ([this] (float choice)
                         { applyHostDirection (choice); },
                         followIntervalMs)
{
}

MIDIPlaybackPanel::~MIDIPlaybackPanel()
{
    // The followers go first, because their callbacks use the sampler state and the direction
    // widget. The two state pointers are still null if init never ran.
    midiModeFollower.detach();
    directionFollower.detach();

    if (samplerState != nullptr)
        samplerState->removeChangeListener (this);

    if (selectedSample != nullptr)
        selectedSample->removeChangeListener (this);
}

void MIDIPlaybackPanel::init()
{
    previousButton.setTooltip (TRANS ("Previous MIDI mode"));
    nextButton.setTooltip (TRANS ("Next MIDI mode"));
    previousButton.onClick = [this]
    { actions->getSamplerActions().previousMidiMode(); };
    nextButton.onClick = [this]
    { actions->getSamplerActions().nextMidiMode(); };
    PanelMenu::bindHoverHelp (*this, previousButton, TRANS (helpTitle), TRANS ("Cycle to previous MIDI playback mode."));
    PanelMenu::bindHoverHelp (*this, nextButton, TRANS (helpTitle), TRANS ("Cycle to next MIDI playback mode."));
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    // A starting text only; changeListenerCallback replaces it with the mode held in the state.
    modeLabel.style (*fonts, modeNames()[SamplerState::midiModeFull],
                     TRANS ("Sets playback behavior in response to MIDI input"));
    modeLabel.onClick = [this]
    { actions->getSamplerActions().nextMidiMode(); };
    modeLabel.onHover = [this]
    {
        showHelp (TRANS (helpTitle), TRANS ("\"Loop\"- playback loops until note end.\n\"Full\"- plays full sample "
                                            "once at note on.\n\"Stop\"- plays until note end. "));
    };
    modeLabel.onLeave = [this]
    { clearHelp(); };
    addAndMakeVisible (modeLabel);

    addAndInitialise (playbackMode);

    previousButton.setBounds (10, 13, 11, 11);
    nextButton.setBounds (120, 13, 11, 11);
    modeLabel.setBounds (21, 11, 100, 12);
    playbackMode.setBounds (146, 11, 100, 15);
    setSize (panelWidth, 32);

    // Both pointers must be stored before the listeners are added, since changeListenerCallback
    // compares its source with them. The widgets it updates are set up by then as well.
    auto& model = actions->getModel();
    samplerState = model.getSamplerState();
    selectedSample = model.getSelectedSampleState();

    if (samplerState != nullptr)
        samplerState->addListenerAndNotify (this);

    if (selectedSample != nullptr)
        selectedSample->addListenerAndNotify (this);

    // Attached last, because the callbacks read samplerState and set the direction widget.
    midiModeFollower.attach (actions->getParameterState(), HostParameters::midiMode);
    directionFollower.attach (actions->getParameterState(), HostParameters::playbackMode);
}

// The host's values, on the message thread; nothing is written back.
void MIDIPlaybackPanel::applyHostMidiMode (float choice)
{
    // The host's choice comes as a float, so 1.0 becomes mode 1, "Full". Values outside 0 to 2 are
    // ignored; with no sampler state there is nothing to compare with, and a valid mode is always
    // passed on.
    const auto mode = juce::roundToInt (choice);

    // The program's own changes come back here too: the same mode again
    // would cut a note that started meanwhile.
    if (juce::isPositiveAndBelow (mode, modeNames().size())
        && (samplerState == nullptr || samplerState->getMidiPlaybackMode() != mode))
        actions->getSamplerActions().setMidiMode (mode);
}

void MIDIPlaybackPanel::applyHostDirection (float choice)
{
    const auto direction = juce::roundToInt (choice);
    // The widget is set directly here, so it shows the host's direction without waiting for the
    // selected sample to report a change.
    playbackMode.setMode (direction);
    actions->getSamplerActions().setPlaybackMode (direction);
}

void MIDIPlaybackPanel::paint (juce::Graphics& g)
{
    g.setColour (findColour (VexaLookAndFeel::playbackPanelColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) panelWidth, 32.0f, 2.0f);
    g.setColour (juce::Colour (labelColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    // This caption lies under modeLabel, which covers x 21 to 121 on the same rows. Children paint
    // over their parent, so an opaque label background would hide it.
    g.drawText (TRANS ("MIDI mode:"), juce::Rectangle<float> (22.0f, 11.0f, 66.0f, 12.0f),
                juce::Justification::centredLeft, false);
}

void MIDIPlaybackPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == selectedSample)
        playbackMode.setMode ((int) selectedSample->playbackMode.get());

    // Set without a notification, so showing a mode does not count as an edit of the label.
    if (source == samplerState)
        modeLabel.setText (modeNames()[samplerState->getMidiPlaybackMode()], juce::dontSendNotification);
}

void MIDIPlaybackPanel::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
