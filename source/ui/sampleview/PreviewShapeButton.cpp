/*
 * Fills a play or stop shape with a colour worked out at paint time. setBase() and setPulse()
 * store their value and ask for a repaint; paintButton() then takes the result from
 * currentColour().
 */
#include "ui/sampleview/PreviewShapeButton.h"

namespace vexa
{

namespace
{
    constexpr const char* playPathData = "M11.52,7.85l-10,6A1,1,0,0,1,0,13V1A1,1,0,0,1,1.51.14l10,6A1,1,0,0,1,11.52,7.85Z";
}

PreviewShapeButton::PreviewShapeButton (Shape s)
    : juce::Button (s == Shape::play ? "Play" : "Stop"),
      shape (s),
      base (colourToLab (juce::Colours::white))
{
    if (shape == Shape::play)
        path = juce::Drawable::parseSVGPath (playPathData);
}

void PreviewShapeButton::setBase (const LabColour& colour)
{
    base = colour;
    repaint();
}

void PreviewShapeButton::setPulse (float amount)
{
    pulse = amount;
    repaint();
}

juce::Colour PreviewShapeButton::currentColour (bool mouseOver) const
{
    // A running pulse takes precedence over the hover colour.
    if (mouseOver && pulse == 0.0f)
        return juce::Colour (overColour);
    auto lab = base;
    // With a base lightness of 60, a pulse of 0.25 gives 85, and 0.5 would give 110 and is held at
    // 100.
    lab.l = juce::jlimit (0.0f, 100.0f, pulse * 100.0f + base.l);
    return labToColour (lab);
}

void PreviewShapeButton::paintButton (juce::Graphics& g, bool mouseOver, bool)
{
    g.setColour (currentColour (mouseOver));
    if (shape == Shape::play)
    {
        const auto bounds = path.getBounds();
        // Maps the path's bounding box onto the whole button, stretching width and height
        // independently.
        g.fillPath (path, juce::AffineTransform::fromTargetPoints (bounds.getTopLeft(), { 0.0f, 0.0f }, bounds.getTopRight(),
                                                                   { (float) getWidth(), 0.0f }, bounds.getBottomLeft(),
                                                                   { 0.0f, (float) getHeight() }));
        return;
    }
    g.fillRoundedRectangle (0.0f, 1.0f, (float) getWidth(), (float) getHeight() - 1.5f, 1.5f);
}

} // namespace vexa
