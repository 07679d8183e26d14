/*
 * Builds a button from one named icon, recoloured once per state at construction, and lets outside
 * handlers see mouse presses and releases before the button handles them.
 */
#include "ui/shell/IconButton.h"

#include "ui/shell/Icons.h"

namespace vexa
{

IconButton::IconButton (const juce::String& name, const juce::String& iconName, const juce::String& tooltip,
                        Colours colours, int switches)
    : LeftClickOnly<juce::DrawableButton> (name, juce::DrawableButton::ImageFitted)
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);

    // Only the icon shows its state.
    setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentBlack);
    normal = Icons::create (iconName, colours.normal);
    over = Icons::create (iconName, colours.over);
    if ((switches & toggleImages) != 0)
    {
        on = Icons::create (iconName, colours.on);
        overOn = Icons::create (iconName, colours.overOn);
        setClickingTogglesState (true);
    }
    // Without the toggleImages switch, on and overOn are still null here, and the button has just
    // its normal and over pictures.
    setImages (normal.get(), over.get(), nullptr, nullptr, on.get(), overOn.get());
}

void IconButton::mouseDown (const juce::MouseEvent& e)
{
    if (onMouseDown != nullptr)
        onMouseDown (e);
    LeftClickOnly<juce::DrawableButton>::mouseDown (e);
}

void IconButton::mouseUp (const juce::MouseEvent& e)
{
    // The handler runs before the base class, whose mouseUp may trigger the click.
    if (onMouseUp != nullptr)
        onMouseUp (e);
    LeftClickOnly<juce::DrawableButton>::mouseUp (e);
}

} // namespace vexa
