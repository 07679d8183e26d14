/*
 * Draws a text link over an accent bar, shows help while the mouse is over it, and opens the
 * account panel on a left click.
 */
#include "ui/online/LoginButton.h"

#include "controller/AppActions.h"
#include "controller/WindowCommands.h"
#include "ui/kit/Palette.h"

namespace vexa
{

LoginButton::LoginButton()
{
    setName ("Login Button");
    setTooltip (TRANS ("Log in or create account"));
}

void LoginButton::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (Palette::accent));
    // The bar covers 11 to 16 down and is painted first, so the foot of the text lies over it.
    g.fillRect (0, 11, fullWidth, 5);
    g.setColour (isMouseOver() ? juce::Colour (Palette::hover) : juce::Colours::white);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    // At 31 px wide the short word is chosen, at 32 the full sentence, which is laid out over
    // fullWidth and clipped by the component's bounds.
    g.drawText (getWidth() >= narrowFrom ? TRANS ("Click to login or create account") : TRANS ("Login"), 0, 0,
                fullWidth, 15, juce::Justification::topLeft, true);
}

void LoginButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
    showHelp ("Log in or create account", "Click to show form to log in to your Vexa account, or create a new "
                                          "account if you don't already have one.");
}

void LoginButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
    clearHelp();
}

void LoginButton::mouseUp (const juce::MouseEvent& e)
{
    // The modifiers still name the released button, so a right click does nothing, nor does a
    // click without actions.
    if (e.mods.isLeftButtonDown() && actions != nullptr)
        actions->getWindowCommands().showAccountPanel();
}

} // namespace vexa
