/*
 * Shows the target key and the transposition and keeps both in step with the sampler state, the
 * selected sample and the host. State changes arrive through changeListenerCallback(); host
 * automation arrives through the follower and goes to applyHostTranspose(). init() fetches the
 * states, registers for their changes and attaches the follower, so it has to run before the panel
 * can follow anything, and the destructor undoes those registrations.
 */
#include "ui/sampleview/TransposePanel.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

TransposePanel::TransposePanel()
    : transposeFollower ([this] (float semitones)
                         { applyHostTranspose (semitones); },
                         followIntervalMs)
{
}

TransposePanel::~TransposePanel()
{
    // Detached first, while the state pointers and the field that its callback uses still exist.
    transposeFollower.detach();

    if (samplerState != nullptr)
        samplerState->removeChangeListener (this);

    if (selectedSample != nullptr)
        selectedSample->removeChangeListener (this);
}

void TransposePanel::init()
{
    auto& model = actions->getModel();
    samplerState = model.getSamplerState();
    selectedSample = model.getSelectedSampleState();

    if (samplerState != nullptr)
        samplerState->addListenerAndNotify (this);

    if (selectedSample != nullptr)
        selectedSample->addListenerAndNotify (this);

    addAndInitialise (keyDropdown);
    addAndInitialise (transposeField);

    keyDropdown.setBounds (10, 8, 70, 17);
    transposeField.setBounds (120, 11, transposeField.getWidth(), ScrubbableInput::height);
    setSize (panelWidth, 32);

    // Attached last, because a host value is compared with the sampler state and shown in the
    // field, both set up above.
    transposeFollower.attach (actions->getParameterState(), HostParameters::transpose);
}

// The host's value, on the message thread: applied without writing it back.
void TransposePanel::applyHostTranspose (float semitones)
{
    // The program's own changes come back here too; they are applied already.
    if (actions != nullptr && (samplerState == nullptr || samplerState->transposeAmount.get() != semitones))
        actions->getSamplerActions().setTranspose (semitones, false);

    // Refreshed even when the value was equal, so the text matches the state after each host
    // update.
    transposeField.refresh();
}

void TransposePanel::paint (juce::Graphics& g)
{
    g.setColour (findColour (VexaLookAndFeel::playbackPanelColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) panelWidth, 32.0f, 2.0f);
    g.setColour (juce::Colour (Palette::grey99));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("Semi:"), juce::Rectangle<float> (83.0f, 11.0f, 50.0f, 12.0f), juce::Justification::centredLeft,
                false);
}

void TransposePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A sample key of 0 counts as no key, which makes the dropdown's key unavailable.
    if (source == selectedSample)
        keyDropdown.setKeyAvailable (selectedSample->sampleKey.get() != 0);

    if (source == samplerState)
    {
        keyDropdown.showTargetKeyInUse (samplerState->useTargetKey.get());
        // The transposition may have changed elsewhere (commands, a restored state).
        transposeField.refresh();
    }
}

} // namespace vexa
