/*
 * Sets the list and scrollbar colours once, at construction, and paints the scrollbar as a rounded
 * thumb alone, with no track behind it.
 */
#include "ui/browser/ListBoxLookAndFeel.h"

#include "ui/kit/Palette.h"

namespace vexa
{

ListBoxLookAndFeel::ListBoxLookAndFeel()
{
    setColour (juce::ListBox::backgroundColourId, juce::Colour (Palette::menuBlueWash));
    setColour (juce::ScrollBar::trackColourId, juce::Colour (Palette::menuBlueWash));
    setColour (juce::ListBox::outlineColourId, juce::Colours::white);
    setColour (juce::ListBox::textColourId, juce::Colour (Palette::grey99));
    setColour (juce::ScrollBar::thumbColourId, juce::Colour (Palette::scrollBlue));
}

void ListBoxLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int, int height,
                                        bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    // With the default fields the thumb is 20 - 12 = 8 pixels thick.
    const auto thickness = (float) (scrollbarWidth - thumbInset);
    // The thumb keeps 3 pixels free at both ends, so a thumbSize of 40 is drawn 34 long; only a
    // horizontal one has its thickness capped by the bar's height.
    if (vertical)
        g.fillRoundedRectangle ((float) x + 3.0f, (float) thumbStart + 3.0f, thickness, (float) thumbSize - 6.0f, 4.0f);
    else
        g.fillRoundedRectangle ((float) thumbStart + 3.0f, (float) y + 3.0f, (float) thumbSize - 6.0f,
                                juce::jmin (thickness, (float) height), 4.0f);
}

} // namespace vexa
