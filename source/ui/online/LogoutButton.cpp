/*
 * Draws an underlined text link that logs the shared store account out on a left click. Entering
 * and leaving repaint it, because paint() picks the colour from isMouseOver(), and also set and
 * clear the help text.
 */
#include "ui/online/LogoutButton.h"

#include "ui/kit/Palette.h"

namespace vexa
{

LogoutButton::LogoutButton()
{
    setName ("Logout Button");
    setTooltip (TRANS ("Log out"));
}

void LogoutButton::paint (juce::Graphics& g)
{
    g.setColour (isMouseOver() ? juce::Colour (Palette::hover) : juce::Colours::white);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("logout"), 0, 0, 50, 15, juce::Justification::topLeft, true);
    g.drawLine (0.0f, 13.5f, 36.5f, 13.5f, 1.0f);
}

void LogoutButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
    showHelp ("Log out", "Click to log out from your Vexa account.");
}

void LogoutButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
    clearHelp();
}

void LogoutButton::mouseUp (const juce::MouseEvent& e)
{
    // In a mouse-up event JUCE still reports the button just released, so this is true for a left
    // click.
    if (e.mods.isLeftButtonDown())
        store->logout();
}

} // namespace vexa
