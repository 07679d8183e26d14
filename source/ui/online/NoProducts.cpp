/*
 * Draws a fixed notice, wrapped to 20 pixels less than its width, and lets mouse clicks through to
 * whatever lies behind it.
 */
#include "ui/online/NoProducts.h"

#include "ui/kit/Palette.h"

namespace vexa
{

NoProducts::NoProducts()
{
    setName ("No Products");
    setSize (300, 100);
    setInterceptsMouseClicks (false, false);
}

void NoProducts::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::grey99));
    g.setFont ((*fonts)[EmbeddedFonts::ralewayRegular]);
    g.drawMultiLineText (TRANS (text), 0, 10, getWidth() - 20, juce::Justification::left);
}

} // namespace vexa
