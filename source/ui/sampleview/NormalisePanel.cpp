/*
 * Switches normalisation on or off with a tick box and enables the level field to match. The
 * sampler state is read once in init to set up both; after that a click goes through the sampler
 * actions, which have to be available by then.
 */
#include "ui/sampleview/NormalisePanel.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "state/SamplerState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    // Kept in English and translated where they are shown, because static initialisation runs
    // before the program can install a translation.
    const juce::String helpTitle { "Normalization Enable" };
    const juce::String helpText { "Enable/disable global sample level normalization.  Filters may add additional gain." };
}

NormalisePanel::NormalisePanel() = default;

void NormalisePanel::init()
{
    const auto* sampler = actions->getModel().getSamplerState();
    // Without a sampler state the panel starts switched off, with the level field disabled.
    const auto on = sampler != nullptr && sampler->useNormalise.get();

    addAndMakeVisible (tickBox);
    tickBox.setToggleState (on, juce::dontSendNotification);
    // Through the sampler actions, so the sounding preview follows too.
    tickBox.onClick = [this]
    {
        // JUCE flips the toggle before it calls onClick, so this is already the new state.
        actions->getSamplerActions().setUseNormalise (tickBox.getToggleState());
        levelField.setEnabled (tickBox.getToggleState());
        repaint();
    };
    tickBox.setBounds (10, 8, 20, 17);

    addAndInitialise (levelField);
    levelField.setTopLeftPosition (100, 11);
    levelField.setEnabled (on);
    levelField.refresh();

    setSize (panelWidth, 32);
    setTooltip (TRANS ("Normalization enable"));
    tickBox.setTooltip (TRANS ("Normalization enable"));
    // The tick box covers part of the panel and takes the hover there, so it needs the same help
    // bound to it.
    PanelMenu::bindHoverHelp (*this, tickBox, TRANS (helpTitle), TRANS (helpText));
}

void NormalisePanel::paint (juce::Graphics& g)
{
    g.setColour (findColour (VexaLookAndFeel::playbackPanelColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) panelWidth, 32.0f, 2.0f);
    g.setColour (juce::Colour (Palette::grey99));
    g.setFont (juce::Font());
    g.drawText (TRANS ("Normalize:"), juce::Rectangle<float> (33.0f, 10.0f, 70.0f, 15.0f),
                juce::Justification::topLeft, true);
}

void NormalisePanel::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS (helpTitle), TRANS (helpText));
}

void NormalisePanel::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
