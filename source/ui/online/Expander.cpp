/*
 * Draws a small arrow from one stored triangle, turned by the public expanded flag; entering and
 * leaving only repaint it.
 */
#include "ui/online/Expander.h"

#include "ui/kit/Palette.h"

namespace vexa
{

Expander::Expander()
{
    setName ("Expander");
    triangle.addTriangle (0.0f, -5.0f, 0.0f, 5.0f, 7.5f, 0.0f);
}

void Expander::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (isMouseOver() ? Palette::white : Palette::grey99));
    auto transform = juce::AffineTransform::scale (0.8f);
    // After scaling, the tip is at (6, 0). A quarter turn about (3, 0) takes it to (3, 3),
    // pointing down.
    if (expanded)
        transform = transform.rotated (juce::MathConstants<float>::halfPi, 3.0f, 0.0f);
    g.fillPath (triangle, transform.translated (3.0f, 5.0f));
}

void Expander::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void Expander::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

} // namespace vexa
