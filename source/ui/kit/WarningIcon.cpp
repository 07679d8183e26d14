/*
 * Draws a warning icon at a fixed size, with an optional black triangle painted first so that it
 * lies behind the drawable.
 */
#include "ui/kit/WarningIcon.h"

#include "ui/kit/Icons.h"

namespace vexa
{

WarningIcon::WarningIcon()
    : drawable (Icons::create ("warning_icn", juce::Colour (colour)))
{
    setSize (size, size);
}

void WarningIcon::setBackdrop (bool shouldDraw)
{
    backdrop = shouldDraw;
    repaint();
}

void WarningIcon::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    if (backdrop)
    {
        juce::Path triangle;
        triangle.addTriangle (9.5f, 2.0f, 17.0f, 17.0f, 2.0f, 17.0f);
        // The path's 15 x 15 bounds scale, proportions kept, to 17 x 17 inside the 19 x 19
        // component.
        g.setColour (juce::Colours::black);
        g.fillPath (triangle, triangle.getTransformToScaleToFit (area.reduced (1.0f), true));
    }
    drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

} // namespace vexa
