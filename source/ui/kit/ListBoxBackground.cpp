/*
 * Paints a rounded panel that ignores the mouse. The extensions are added to the size only when
 * painting: a 100 wide component with an extraWidth of -10 fills 90.
 */
#include "ui/kit/ListBoxBackground.h"

namespace vexa
{

ListBoxBackground::ListBoxBackground()
{
    setInterceptsMouseClicks (false, false);
}

void ListBoxBackground::setExtension (int extraWidth, int extraHeight)
{
    if (extensionX == extraWidth && extensionY == extraHeight)
        return;
    extensionX = extraWidth;
    extensionY = extraHeight;
    repaint();
}

void ListBoxBackground::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) (getWidth() + extensionX), (float) (getHeight() + extensionY),
                            cornerRadius);
}

} // namespace vexa
