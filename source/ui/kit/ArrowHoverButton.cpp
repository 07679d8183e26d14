/*
 * Draws a triangle from a path built and turned once in a unit square, then scaled to the button's
 * current size at each paint, so a resize needs no new path.
 */
#include "ui/kit/ArrowHoverButton.h"

namespace vexa
{
namespace
{
    // The triangle fills the button less this margin, which holds its shadow.
    constexpr float shadowMargin = 3.0f;
    constexpr int shadowRadiusUp = 4, shadowRadiusDown = 2;
} // namespace

ArrowHoverButton::ArrowHoverButton (const juce::String& name, float angleInTurns, juce::Colour normal,
                                    juce::Colour hover)
    : LeftClickOnly<juce::Button> (name),
      normalColour (normal),
      hoverColour (hover),
      pressOffset (angleInTurns == 0.0f ? 1.0f : -1.0f)
{
    // The tip starts at (1, 0.5), pointing right; half a turn about the centre puts it at (0,
    // 0.5), pointing left.
    triangle.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    triangle.applyTransform (
        juce::AffineTransform::rotation (angleInTurns * juce::MathConstants<float>::twoPi, 0.5f, 0.5f));
}

void ArrowHoverButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto transform = juce::AffineTransform::scale ((float) getWidth() - shadowMargin,
                                                   (float) getHeight() - shadowMargin);
    // Added after the scaling, so the shift stays one pixel at any button size.
    if (down && juce::ModifierKeys::currentModifiers.isLeftButtonDown())
        transform = transform.translated (pressOffset, 0.0f);
    auto shape = triangle;
    shape.applyTransform (transform);

    juce::DropShadow (juce::Colour (shadowColour), down ? shadowRadiusDown : shadowRadiusUp, {}).drawForPath (g, shape);
    g.setColour (highlighted ? hoverColour : normalColour);
    g.fillPath (shape);
}

} // namespace vexa
