/*
 * Draws the panel's title band from two flags. Each setter stores its flag and asks for a repaint,
 * so the two can be set in any order.
 */
#include "ui/browser/SavedSearchHeader.h"

#include "ui/kit/Palette.h"

namespace vexa
{

SavedSearchHeader::SavedSearchHeader()
{
    setInterceptsMouseClicks (false, false);
}

void SavedSearchHeader::setHasSavedSearches (bool has)
{
    showTitle = has;
    repaint();
}

void SavedSearchHeader::setSearchActive (bool active)
{
    searchActive = active;
    repaint();
}

void SavedSearchHeader::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    g.setColour (juce::Colour (Palette::accent));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, 5.0f, 2.0f);
    g.fillRect (0, 3, w, 17);
    // The lower bar is needed only when both titles show; a lone "SAVED SEARCHES" is drawn at y 1,
    // inside the top bar.
    if (showTitle && searchActive)
        g.fillRect (0, h - 23, w, 20);
    g.setColour (juce::Colours::white);
    g.setFont ((*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
    if (searchActive)
        g.drawText (TRANS ("SAVE CURRENT SEARCH"), 10, 5, w, 11, juce::Justification::centredLeft, true);
    if (showTitle)
        g.drawText (TRANS ("SAVED SEARCHES"), 10, searchActive ? h - 22 : 1, w, 20, juce::Justification::centredLeft, true);
}

} // namespace vexa
