/*
 * Draws a plus from two filled bars that cross at the middle of a square starting at the
 * component's top left corner. The square follows the size given, not the component's bounds.
 */
#include "ui/kit/PlusButton.h"

namespace vexa
{
namespace
{
    constexpr float barThickness = 2.0f;
} // namespace

PlusButton::PlusButton (const juce::String& name)
    : LeftClickOnly<juce::Button> (name)
{
}

void PlusButton::setSizeAndColours (float newSize, juce::Colour normal, juce::Colour highlighted)
{
    size = newSize;
    normalColour = normal;
    highlightedColour = highlighted;
    repaint();
}

void PlusButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (highlighted ? highlightedColour : normalColour);
    const auto half = barThickness / 2.0f;
    // With size 9 this bar starts at y = 4.5 - 1 = 3.5 and is 2 thick.
    g.fillRect (0.0f, size / 2.0f - half, size, barThickness);
    g.fillRect (size / 2.0f - half, 0.0f, barThickness, size);
}

} // namespace vexa
