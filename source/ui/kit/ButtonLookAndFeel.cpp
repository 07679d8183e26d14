/*
 * Draws a text button's label and then its chevron. Below the minimum width the label is left out,
 * while the chevron is drawn at every width.
 */
#include "ui/kit/ButtonLookAndFeel.h"

namespace vexa
{
namespace
{
    constexpr float pointHeight = 13.0f;
    constexpr int chevronSpace = 24;
    constexpr int maxLines = 2;
    constexpr float chevronRight = 18.0f, chevronWidth = 10.0f, chevronHeight = 5.0f;
    constexpr float disabledAlpha = 0.5f;
} // namespace

void ButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    auto colour = highlighted ? button.findColour (buttonTextOverColourId)
                              : button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                           : juce::TextButton::textColourOffId);
    // Fades only the label; drawDropdownChevron is told the enabled state itself.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (disabledAlpha);

    const auto width = button.getWidth(), height = button.getHeight();
    // The minimum exceeds chevronSpace, so the label's width stays positive: at 25 px it is 25 -
    // 24 = 1.
    if (width >= minWidthForText)
    {
        // 30 % of the height, at most 4 px: a 10 px button gets 3, a 20 px one min (4, 6) = 4,
        // which leaves 12 px for the lines.
        const auto y = juce::jmin (4, juce::roundToInt (0.3 * height));
        g.setFont (getFonts().withPointHeight (EmbeddedFonts::signikaRegular, pointHeight));
        g.setColour (colour);
        g.drawFittedText (button.getButtonText(), 0, y, width - chevronSpace, height - 2 * y,
                          juce::Justification::centredRight, maxLines);
    }

    drawDropdownChevron (g, highlighted, (float) width - chevronRight, (float) height / 2.0f - chevronHeight / 2.0f,
                         chevronWidth, chevronHeight, button.isEnabled(), juce::Colour (chevronColour),
                         juce::Colour (chevronHighlightColour));
}

} // namespace vexa
