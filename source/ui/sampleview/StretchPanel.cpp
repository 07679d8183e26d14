/*
 * Lets the user step through three stretch presets and switch tempo sync, and follows the host's
 * own choice of preset. The arrows write the preset to the shared state and then call the sampler
 * actions, while the name and the toggle go to those actions directly. The controls are brought in
 * line with the state in changeListenerCallback, whoever changed it. A host choice enters through
 * typeFollower and applyHostType. init() uses actions and fonts, so both must be set before it
 * runs.
 */
#include "ui/sampleview/StretchPanel.h"

#include "controller/AppActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    constexpr juce::uint32 labelColour = Palette::dimGrey;
    // The arrows wrap at this preset, so it has to stay the highest one and match the last entry
    // of typeNames().
    constexpr int lastPreset = TimestretcherState::smoothPreset;
}

const juce::StringArray& StretchPanel::typeNames()
{
    // The position of a name is its preset number, so reordering the list would label presets
    // wrongly.
    static const juce::StringArray names { "Normal", "Drums", "Smooth" };
    return names;
}

StretchPanel::StretchPanel()
    : typeFollower ([this] (float choice)
                    { applyHostType (choice); },
                    followIntervalMs)
{
}

StretchPanel::~StretchPanel()
{
    // Detached first, because its callback uses this object and stretchState.
    typeFollower.detach();

    if (stretchState != nullptr)
        stretchState->removeChangeListener (this);
}

void StretchPanel::init()
{
    previousButton.setTooltip (TRANS ("Previous sync mode"));
    nextButton.setTooltip (TRANS ("Next sync mode"));

    previousButton.onClick = [this]
    {
        if (stretchState != nullptr)
        {
            // Stepping back from preset 0 gives -1, which wraps to the last preset.
            const auto p = stretchState->stretchPreset.get() - 1;
            choosePreset (p < 0 ? lastPreset : p);
        }
    };
    nextButton.onClick = [this]
    {
        if (stretchState != nullptr)
        {
            const auto p = stretchState->stretchPreset.get();
            choosePreset (p == lastPreset ? 0 : p + 1);
        }
    };

    PanelMenu::bindHoverHelp (*this, previousButton, TRANS ("Sync Mode"), TRANS ("Cycle to previous sync mode."));
    PanelMenu::bindHoverHelp (*this, nextButton, TRANS ("Sync Mode"), TRANS ("Cycle to next sync mode."));
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);

    typeLabel.style (*fonts, typeNames()[0], TRANS ("Sets host sync behavior"));
    // The name leaves the choice of the next preset to the sampler actions instead of going
    // through choosePreset.
    typeLabel.onClick = [this]
    { actions->getSamplerActions().nextStretchPreset(); };
    typeLabel.onHover = [this]
    {
        showHelp (TRANS ("Stretch Mode"), TRANS ("\"Normal\"- Works well for a wide range of material.\n\"Drums\"- "
                                                 "Best for drums and percussive material.\n\"Smooth\"- Good for pads "
                                                 "and removing transients."));
    };
    typeLabel.onLeave = [this]
    { clearHelp(); };
    addAndMakeVisible (typeLabel);

    addAndMakeVisible (syncToggle);
    syncToggle.setTooltip (TRANS ("Sync tempo to DAW"));
    PanelMenu::bindHoverHelp (*this, syncToggle, TRANS ("Tempo Sync"),
                              TRANS ("Sample length will be stretched or compressed to match DAW tempo."));
    syncToggle.onClick = [this]
    {
        if (actions != nullptr)
            actions->getSamplerActions().setStretchToHost (syncToggle.getToggleState());
    };

    setSize (panelWidth, 32);

    stretchState = actions->getModel().getTimestretcherState();

    // Registered once the children are set up, since the callback writes to the name, the toggle
    // and both arrows. The state may be null, and then the panel stays unregistered.
    if (stretchState != nullptr)
        stretchState->addListenerAndNotify (this);

    // Attached last, so that stretchState is already set when a host choice reaches applyHostType.
    typeFollower.attach (actions->getParameterState(), HostParameters::stretchType);
}

void StretchPanel::choosePreset (int preset)
{
    // Callers check stretchState for null first. The preset is stored before the actions are told,
    // so they find the new one in the state. A host choice takes the other route, through
    // applyStretchOptions.
    stretchState->setPreset (preset);
    actions->getSamplerActions().updateStretchType();
}

// The host's choice, on the message thread: the preset and the engine follow,
// nothing is written back.
void StretchPanel::applyHostType (float choice)
{
    if (stretchState == nullptr)
        return;

    // The host delivers a float, so it is rounded to the nearest preset: 1.6 selects 2. Results
    // other than 1 or 2, such as -1 or 3, fall back to 0.
    const auto index = juce::roundToInt (choice);
    const auto preset = index == 1 || index == 2 ? index : 0;

    // The program's own changes come back here too; they are applied already.
    if (! stretchState->stretchEnabled.get() || stretchState->stretchPreset.get() == preset)
        return;

    stretchState->setPreset (preset);
    actions->getSamplerActions().applyStretchOptions();
}

void StretchPanel::resized()
{
    previousButton.setBounds (10, 13, 11, 11);
    typeLabel.setBounds (25, 11, 82, 12);
    nextButton.setBounds (109, 13, 11, 11);
    syncToggle.setBounds (128, 8, 82, 17);
}

void StretchPanel::paint (juce::Graphics& g)
{
    g.setColour (findColour (VexaLookAndFeel::playbackPanelColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) getWidth(), 32.0f, 2.0f);
    g.setColour (juce::Colour (labelColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("Type:"), juce::Rectangle<float> (25.0f, 11.0f, 68.0f, 12.0f),
                juce::Justification::centredLeft, false);
}

void StretchPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // stretchState needs no null test, as the panel registers as a listener only when it exists.
    const auto preset = stretchState->stretchPreset.get();
    const auto enabled = stretchState->stretchEnabled.get();
    // A preset outside the list shows the first name instead of indexing past the end. Text and
    // toggle are set without notification, so that showing the state does not count as a user's
    // change.
    typeLabel.setText (juce::isPositiveAndBelow (preset, typeNames().size()) ? typeNames()[preset] : typeNames()[0],
                       juce::dontSendNotification);
    syncToggle.setToggleState (enabled, juce::dontSendNotification);
    // Without tempo sync the preset cannot be changed from the panel; applyHostType likewise
    // ignores the host's choice then.
    previousButton.setEnabled (enabled);
    nextButton.setEnabled (enabled);
    typeLabel.setEnabled (enabled);
}

void StretchPanel::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
