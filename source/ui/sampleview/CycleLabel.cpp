/*
 * Turns a label into clickable text that changes colour under the mouse and passes click, enter
 * and exit to optional callbacks.
 */
#include "ui/sampleview/CycleLabel.h"

namespace vexa
{

CycleLabel::CycleLabel()
{
    setColour (textColourId, juce::Colour (textColour));
    setJustificationType (juce::Justification::centredRight);
}

void CycleLabel::style (const EmbeddedFonts& fonts, const juce::String& text, const juce::String& tooltip)
{
    setFont (fonts.withPointHeight (EmbeddedFonts::signikaRegular, pointHeight));
    // Label listeners are not told, so styling does not count as an edit.
    setText (text, juce::dontSendNotification);
    setTooltip (tooltip);
}

void CycleLabel::mouseUp (const juce::MouseEvent& e)
{
    // The button being released still counts as down in a mouse-up event.
    if (e.mods.isLeftButtonDown() && isEnabled() && onClick)
        onClick();
}

void CycleLabel::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover();

    setColour (textColourId, juce::Colour (hoverColour));
}

void CycleLabel::mouseExit (const juce::MouseEvent&)
{
    if (onLeave)
        onLeave();

    setColour (textColourId, juce::Colour (textColour));
}

} // namespace vexa
