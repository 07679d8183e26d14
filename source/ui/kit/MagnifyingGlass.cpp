/*
 * Draws a ring and a slanted handle at fixed coordinates, whatever the component's size, in one of
 * two colours. setHighlight repaints only on a change, and clicks pass through to what lies
 * beneath.
 */
#include "ui/kit/MagnifyingGlass.h"

namespace vexa
{
namespace
{
    constexpr float lineWidth = 2.0f;
} // namespace

MagnifyingGlass::MagnifyingGlass()
{
    setInterceptsMouseClicks (false, false);
}

void MagnifyingGlass::setHighlight (bool shouldHighlight)
{
    if (highlight == shouldHighlight)
        return;
    highlight = shouldHighlight;
    repaint();
}

void MagnifyingGlass::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (highlight ? highlightColour : normalColour));
    g.drawEllipse (1.0f, 1.0f, 16.0f, 16.0f, lineWidth);
    g.drawLine (15.0f, 14.0f, 23.0f, 22.0f, lineWidth);
}

} // namespace vexa
