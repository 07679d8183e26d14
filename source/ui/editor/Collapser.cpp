/*
 * Draws the divider and its drag handle for the open and the closed state, and reports left clicks
 * through onClick. A click does not change the state here: the owner has to call setOpen().
 */
#include "ui/editor/Collapser.h"

#include "ui/kit/Icons.h"

#include <utility>

namespace vexa
{

Collapser::Collapser()
    : handle (Icons::create ("divider_drag_handle", juce::Colour (colour)))
{
    // Lets the handle and the tab be drawn outside the component's narrow bounds.
    setPaintingIsUnclipped (true);
    // The state is already open, so this call only sets the mouse cursor.
    setOpen (true);
}

void Collapser::setOpen (bool shouldBeOpen)
{
    setMouseCursor (shouldBeOpen ? juce::MouseCursor::LeftEdgeResizeCursor : juce::MouseCursor::RightEdgeResizeCursor);
    if (std::exchange (open, shouldBeOpen) != shouldBeOpen)
        repaint();
}

void Collapser::paint (juce::Graphics& g)
{
    // Painting is unclipped (the handle hangs over the side panel): fill our own area only.
    g.setColour (juce::Colour (colour));
    g.fillRect (getLocalBounds());
    constexpr auto pi = juce::MathConstants<float>::pi;
    if (open)
    {
        handle->draw (g, 1.0f, juce::AffineTransform::rotation (pi / 2.0f).translated (2.0f, 11.0f));
    }
    else
    {
        g.setColour (juce::Colour (tabColour));
        // The closed tab covers x 4 to 13, right beside the 4 px divider, and is at most 38 high.
        g.fillRect (4, 0, 9, juce::jmin (getHeight(), 38));
        handle->draw (g, 1.0f, juce::AffineTransform::rotation (3.0f * pi / 2.0f).translated (2.0f, 27.0f));
    }
}

void Collapser::mouseUp (const juce::MouseEvent& e)
{
    // In mouseUp JUCE's modifiers still include the button just released, so this does test for a
    // left click.
    if (e.mods.isLeftButtonDown() && onClick)
        onClick();
}

} // namespace vexa
