/*
 * Builds the circular arrow once as a path in unscaled units, then strokes it at the current scale
 * on each paint.
 */
#include "ui/kit/RefreshIconButton.h"

namespace vexa
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float arrowLineWidth = 0.5f;
    constexpr float strokeWidth = 2.0f;
    constexpr float disabledOpacity = 0.5f;
} // namespace

RefreshIconButton::RefreshIconButton()
    : LeftClickOnly<juce::Button> ("Resume")
{
    // Angles run clockwise from the top: the arc covers 1.8 pi, or 324 degrees, and ends at three
    // o'clock, beside the arrowhead's corner.
    path.addCentredArc (8.0f, 8.0f, 6.0f, 6.0f, 0.0f, 0.7f * pi, 2.5f * pi, true);
    path.addLineSegment ({ 15.0f, 7.0f, 15.0f, 3.0f }, arrowLineWidth);
    path.addLineSegment ({ 15.0f, 7.0f, 10.0f, 7.0f }, arrowLineWidth);
}

void RefreshIconButton::setScale (float newScale)
{
    scale = newScale;
    repaint();
}

void RefreshIconButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (juce::Colour (highlighted ? highlightColour : normalColour)
                     .withMultipliedAlpha (isEnabled() ? 1.0f : disabledOpacity));
    // The transform moves the points but does not widen the stroke, so the width is scaled
    // separately.
    g.strokePath (path, juce::PathStrokeType (strokeWidth * scale), juce::AffineTransform::scale (scale));
}

} // namespace vexa
