/*
 * Writes the label to the right of the arrow that the base class paints; both fade to half opacity
 * when disabled.
 */
#include "ui/kit/RefreshButton.h"

#include "ui/kit/Palette.h"

namespace vexa
{

RefreshButton::RefreshButton()
{
    setName ("Refresh");
    setTooltip (TRANS ("Rescan library locations"));
}

void RefreshButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto opacity = isEnabled() ? 1.0f : 0.5f;
    g.setColour (juce::Colour (Palette::grey99).withMultipliedAlpha (opacity));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawSingleLineText (TRANS ("Refresh"), 22, 13, juce::Justification::left);

    // Masking the highlight keeps a disabled button's arrow in its normal colour.
    RefreshIconButton::paintButton (g, highlighted && isEnabled(), down);
}

} // namespace vexa
