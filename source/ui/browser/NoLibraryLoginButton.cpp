/*
 * Draws the button as bare text along the top of its bounds, translated at each paint, with a grey
 * that depends on hovering but not on the pressed flag.
 */
#include "ui/browser/NoLibraryLoginButton.h"

#include "ui/kit/Palette.h"

namespace vexa
{

NoLibraryLoginButton::NoLibraryLoginButton()
    : juce::Button ("Login")
{
}

void NoLibraryLoginButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 30.0f));
    g.setColour (juce::Colour (highlighted ? Palette::grey99 : Palette::dimGrey));
    g.drawText (juce::translate (text), getLocalBounds(), juce::Justification::centredTop, true);
}

} // namespace vexa
