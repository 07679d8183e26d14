/*
 * Paints a translated one-line heading in a fixed 300 by 20 area and lets mouse clicks through to
 * whatever lies beneath it.
 */
#include "ui/online/YourPacks.h"

#include "ui/kit/Palette.h"

namespace vexa
{

YourPacks::YourPacks()
{
    setName ("Your Packs");
    setSize (300, 20);
    setInterceptsMouseClicks (false, false);
}

void YourPacks::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::dimGrey));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 13.0f));
    g.drawText (TRANS ("YOUR PACKS"), 10, 0, 300, 20, juce::Justification::topLeft, true);
}

} // namespace vexa
