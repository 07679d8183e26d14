#include "ui/browser/NoLibraryLoginButton.h"

namespace vexa
{

NoLibraryLoginButton::NoLibraryLoginButton()
    : juce::Button ("Login")
{
}

void NoLibraryLoginButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 30.0f));
    g.setColour (juce::Colour (highlighted ? 0xff999999 : 0xff525252));
    g.drawText (juce::translate (text), getLocalBounds(), juce::Justification::centredTop, true);
}

} // namespace vexa
