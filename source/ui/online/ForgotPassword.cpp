/*
 * Paints the link as bare text and leaves clicks to juce::Button. Either the highlighted flag or
 * the mouse position is enough for the hover colour.
 */
#include "ui/online/ForgotPassword.h"

namespace vexa
{

ForgotPassword::ForgotPassword()
    : juce::Button ("Forgot Password")
{
}

void ForgotPassword::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (juce::Colour (highlighted || isMouseOver() ? overColour : normalColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f).withHeight (13.0f));
    g.drawText (TRANS ("Forgot your password?"), getLocalBounds(), juce::Justification::topLeft, true);
}

} // namespace vexa
