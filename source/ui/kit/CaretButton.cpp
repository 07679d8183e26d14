/*
 * Builds the caret once in a 20 by 10 space and stretches it to the button's bounds at each paint.
 */
#include "ui/kit/CaretButton.h"

namespace vexa
{
namespace
{
    constexpr float thickness = 1.0f;
    constexpr float caretWidth = 20.0f, caretHeight = 10.0f;
} // namespace

CaretButton::CaretButton (const juce::String& name)
    : LeftClickOnly<juce::Button> (name)
{
    caret.addLineSegment ({ 0.0f, 10.0f, 10.0f, 0.0f }, thickness);
    caret.addLineSegment ({ 10.0f, 0.0f, 20.0f, 10.0f }, thickness);
}

void CaretButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto* parent = getParentComponent();
    // Passing true counts the parent's children too, so the mouse over a sibling also lights the
    // caret.
    const auto lit = highlighted || (highlightWithParent && parent != nullptr && parent->isMouseOver (true));
    g.setColour (juce::Colour (lit ? highlightColour : normalColour));
    // The line thickness scales as well: at 10 by 5 px the strokes are half as thick.
    g.fillPath (caret, juce::AffineTransform::scale ((float) getWidth() / caretWidth,
                                                     (float) getHeight() / caretHeight));
}

} // namespace vexa
