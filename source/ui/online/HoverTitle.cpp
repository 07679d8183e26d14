/*
 * Sizes a label to its text and recolours it as the mouse passes. setText measures with
 * pointHeight and maxWidth, so both must be set before it; changing them later does not resize the
 * label.
 */
#include "ui/online/HoverTitle.h"

#include "ui/kit/Palette.h"

namespace vexa
{

void HoverTitle::setText (const juce::String& newText)
{
    text = newText;
    const auto font = fonts->withPointHeight (EmbeddedFonts::signikaRegular, pointHeight);
    const auto width = (int) std::ceil (font.getStringWidthFloat (text));
    // A text 142.3 wide becomes 143, or 120 under a maxWidth of 120, and paint then shortens it
    // with an ellipsis. A maxWidth of zero or less gives zero width.
    setSize (juce::jmin (width, juce::jmax (0, maxWidth)), height);
    repaint();
}

void HoverTitle::setHelpText (const juce::String& title, const juce::String& sentence)
{
    helpTitle = title;
    helpText = sentence;
}

juce::Colour HoverTitle::getTextColour() const
{
    const auto over = isMouseOver (true);
    if (selected)
        return juce::Colour (over ? Palette::hover : Palette::white);
    return juce::Colour (over ? Palette::white : Palette::grey99);
}

void HoverTitle::paint (juce::Graphics& g)
{
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, pointHeight));
    g.setColour (getTextColour());
    g.drawText (text, getLocalBounds(), juce::Justification::topLeft, true);
    // At the default height of 13 the line lies at 13.5, inside the 20 px label.
    if (underline)
        g.drawLine (0.0f, pointHeight + 0.5f, (float) getWidth(), pointHeight + 0.5f, 1.0f);
}

void HoverTitle::mouseEnter (const juce::MouseEvent&)
{
    repaint();
    if (actions != nullptr)
        showHelp (helpTitle, helpText);
}

void HoverTitle::mouseExit (const juce::MouseEvent&)
{
    repaint();
    if (actions != nullptr)
        clearHelp();
}

} // namespace vexa
