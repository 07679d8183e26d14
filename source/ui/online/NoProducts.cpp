#include "ui/online/NoProducts.h"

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
    g.setColour (juce::Colour (0xff999999));
    g.setFont ((*fonts)[EmbeddedFonts::ralewayRegular]);
    g.drawMultiLineText (TRANS (text), 0, 10, getWidth() - 20, juce::Justification::left);
}

} // namespace vexa
