/*
 * Draws a toggle button as a tick box flush with the left edge and a one-line label after it. The
 * layout, font and ink colour are set here; the box itself comes from the inherited drawTickBox.
 */
#include "ui/kit/TickBoxLookAndFeel.h"

namespace vexa
{

TickBoxLookAndFeel::TickBoxLookAndFeel()
{
    setColour (juce::ToggleButton::textColourId, juce::Colour (inkColour));
    setColour (juce::ToggleButton::tickColourId, juce::Colour (inkColour));
}

void TickBoxLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // At height 24 the side is min (17, 18) * 1.1 = 18.7; the box starts at y 2.65 and the label
    // at x 23.
    const auto tickWidth = juce::jmin (17.0f, (float) button.getHeight() * 0.75f) * 1.1f;
    drawTickBox (g, button, 0.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 10.0f));
    g.drawFittedText (button.getButtonText(),
                      button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 4),
                      juce::Justification::centredLeft, 1);
}

} // namespace vexa
