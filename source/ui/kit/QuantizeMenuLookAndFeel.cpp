/*
 * Replaces two drawing steps of the edit menu, the background and the section headers, and leaves
 * the items to the base class. Both shapes share the same corner radius.
 */
#include "ui/kit/QuantizeMenuLookAndFeel.h"

#include "ui/kit/Palette.h"

namespace vexa
{

QuantizeMenuLookAndFeel::QuantizeMenuLookAndFeel (juce::Colour menuColour)
    : EditMenuLookAndFeel (menuColour, false, Items::common)
{
}

void QuantizeMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (getMenuColour());
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.5f);
}

void QuantizeMenuLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                          const juce::String& sectionName)
{
    g.setColour (juce::Colour (Palette::menuHeaderBlue));
    // The band stops 2 pixels short to leave a gap below: in a row 20 high it is 18 high, and the
    // text sits at the bottom of the upper 16.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight() - 2.0f, 2.5f);
    g.setColour (juce::Colours::white);
    g.setFont (getPopupMenuFont());
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      juce::roundToInt ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

} // namespace vexa
