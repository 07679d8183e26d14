/*
 * Draws a two-stroke cross that stretches with the button and picks its colour from the button's
 * own highlight or, on request, its parent's.
 */
#include "ui/kit/XButton.h"

#include "ui/kit/Palette.h"

namespace vexa
{

XButton::XButton()
    : XButton (juce::Colour (Palette::white), juce::Colour (Palette::hover))
{
}

XButton::XButton (juce::Colour normal, juce::Colour hover)
    : LeftClickOnly<juce::Button> ("X"),
      normalColour (normal),
      hoverColour (hover)
{
    cross.startNewSubPath (0.0f, 0.0f);
    cross.lineTo (10.0f, 10.0f);
    cross.startNewSubPath (10.0f, 0.0f);
    cross.lineTo (0.0f, 10.0f);
}

juce::Colour XButton::getCurrentColour (bool highlighted) const
{
    const auto* parent = getParentComponent();
    // Passing true counts the parent's children too, so the cross stays lit while the mouse is
    // over a sibling.
    const auto parentLit = highlightWithParent && parent != nullptr && parent->isMouseOver (true);
    return isEnabled() && (highlighted || parentLit) ? hoverColour : normalColour;
}

void XButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (getCurrentColour (highlighted).withMultipliedAlpha (isEnabled() ? 1.0f : 0.4f));
    // The transform applies to the points before stroking, so the line stays 1 unit wide at any
    // button size.
    g.strokePath (cross, juce::PathStrokeType (1.0f),
                  juce::AffineTransform::scale ((float) getWidth() / 10.0f, (float) getHeight() / 10.0f));
}

} // namespace vexa
