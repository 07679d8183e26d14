/*
 * Paints its whole area in the look-and-feel's left panel background colour.
 */
#include "ui/shell/IntroScreen.h"
#include "ui/shell/VexaLookAndFeel.h"

namespace vexa
{

IntroScreen::IntroScreen()
{
}

void IntroScreen::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::leftPanelBackgroundColourId));
}

} // namespace vexa
