/*
 * Lets a click set, change or clear the target key. At init the label is read from the sampler
 * state; later its text is changed by the clicks handled here, while showTargetKeyInUse lets the
 * owner set the tick alone. Clicks on the tick box arrive in mouseUp too, because this component
 * listens to it, and the toggle state then decides between clearing the key and opening the menu.
 */
#include "ui/sampleview/KeyDropdown.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "controller/SamplerActions.h"
#include "state/SamplerState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

namespace
{
    const juce::String noKeyText { "Key" };
    constexpr juce::uint32 greyText = Palette::grey99;
    constexpr juce::uint32 chevronHighlight = Palette::white;
    constexpr int keyCount = 12;
    const juce::String helpTitle { "Transpose to Key" };
    const juce::String helpText { "Choose a target key that sounds will be automatically transposed to.  The "
                                  "semitones control acts in addition to this control." };
}

KeyDropdown::KeyDropdown() = default;

KeyDropdown::~KeyDropdown()
{
    // Removed while the tick box still exists, so that it holds no pointer to a listener already
    // being destroyed.
    tickBox.removeMouseListener (this);
}

juce::String KeyDropdown::keyName (int key)
{
    // Keys count from 1: key 1 is the first pitch class and 12 the last. Key 0 becomes -1 here,
    // fails the range check and gives "Key", as does 13.
    return juce::isPositiveAndBelow (key - 1, keyCount) ? Menus::pitchClassNames()[key - 1] : noKeyText;
}

void KeyDropdown::init()
{
    samplerState = actions != nullptr ? actions->getModel().getSamplerState() : nullptr;
    setTooltip (TRANS ("Transpose to target key"));

    PanelMenu::bindHoverHelp (*this, tickBox, TRANS (helpTitle), TRANS (helpText));
    addAndMakeVisible (tickBox);
    tickBox.addMouseListener (this, false);

    addAndMakeVisible (label);
    // Clicks pass through the label to this component, so mouseUp sees them.
    label.setInterceptsMouseClicks (false, false);
    label.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    label.setColour (juce::Label::textColourId, juce::Colour (greyText));
    label.setJustificationType (juce::Justification::centredLeft);

    const auto inUse = samplerState != nullptr && samplerState->useTargetKey.get();
    label.setText (inUse ? keyName (samplerState->targetKey.get()) : noKeyText, juce::dontSendNotification);
    resized();
}

void KeyDropdown::setKeyAvailable (bool available)
{
    const auto tip = available ? TRANS ("Transpose to target key") : TRANS ("Select a sample with a key");
    setEnabled (available);
    tickBox.setEnabled (available);
    setTooltip (tip);
    tickBox.setTooltip (tip);
}

void KeyDropdown::showTargetKeyInUse (bool inUse)
{
    tickBox.setToggleState (inUse, juce::dontSendNotification);
}

void KeyDropdown::resized()
{
    tickBox.setBounds (0, 0, tickBoxWidth, 17);
    label.setBounds (18, 0, 30, 17);
}

bool KeyDropdown::isHighlighted() const
{
    if (! isEnabled())
        return false;

    // Hovering a ticked box leaves the chevron dark, because a click there clears the key and
    // opens no menu.
    return isMouseOver (false) || (tickBox.isMouseOver() && ! tickBox.getToggleState());
}

void KeyDropdown::paint (juce::Graphics& g)
{
    VexaLookAndFeel::drawDropdownChevron (g, isHighlighted(), 49.0f, 7.0f, 10.0f, 5.0f, isEnabled(),
                                          juce::Colour (greyText), juce::Colour (chevronHighlight));
}

void KeyDropdown::clearTargetKey()
{
    if (actions != nullptr)
        actions->getSamplerActions().setTargetKey (0);

    tickBox.setToggleState (false, juce::dontSendNotification);
    label.setText (noKeyText, juce::dontSendNotification);
}

void KeyDropdown::mouseUp (const juce::MouseEvent& e)
{
    const auto tickOff = ! tickBox.getToggleState();

    // The tick box has already toggled when its listeners are called. A box that is off after a
    // click within its 20 pixels was therefore just unticked, and the key is cleared; a box just
    // ticked, or a left click further right, goes on to the menu. When disabled, a ticked box
    // keeps its key.
    if (! isEnabled() || (tickOff && (! e.mods.isLeftButtonDown() || e.x <= tickBoxWidth)))
    {
        if (tickOff)
            clearTargetKey();

        repaint();
        return;
    }

    tickBox.setToggleState (true, juce::dontSendNotification);

    const auto current = samplerState != nullptr && samplerState->useTargetKey.get() ? samplerState->targetKey.get() : 0;
    juce::PopupMenu menu;

    for (int key = 1; key <= keyCount; ++key)
        menu.addItem (keyIdBase + key, keyName (key), true, key == current);

    // The component can be deleted while the menu is open, so nothing of it is used before this
    // pointer is checked.
    const juce::Component::SafePointer<KeyDropdown> self (this);
    const auto result = runMenu (menu, this);
    if (self == nullptr)
        return;

    // Item ids are the key plus 1000, so 1001 is key 1 and 1012 is key 12. A result of 1000 or
    // less, such as 0, names no key and clears the target, which also takes back the tick set
    // above.
    if (result <= keyIdBase)
    {
        clearTargetKey();
    }
    else
    {
        if (actions != nullptr)
            actions->getSamplerActions().setTargetKey (result - keyIdBase);

        label.setText (keyName (result - keyIdBase), juce::dontSendNotification);
    }

    repaint();
}

void KeyDropdown::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS (helpTitle), TRANS (helpText));
    repaint();
}

} // namespace vexa
