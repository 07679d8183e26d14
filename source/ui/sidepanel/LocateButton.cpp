/*
 * Builds the button's magnifier icon from a path in code and hands it to ButtonWithLabel with the
 * translated label and the colours.
 */
#include "ui/sidepanel/LocateButton.h"

namespace vexa
{

LocateButton::LocateButton()
    : ButtonWithLabel ("locateButton")
{
    // A disc and a short 1-pixel handle, filled, not outlined.
    juce::Path path;
    path.addEllipse (0.5f, 0.5f, 9.0f, 9.0f);
    juce::Path handle;
    handle.startNewSubPath (8.0f, 8.0f);
    handle.lineTo (11.0f, 11.0f);
    // Turns the open line into a closed outline one pixel wide; a fill alone would draw nothing
    // for a bare line.
    juce::PathStrokeType (1.0f).createStrokedPath (handle, handle);
    path.addPath (handle);

    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (path);
    icon->setFill (juce::FillType (juce::Colour (colour)));
    icon->setStrokeThickness (0.0f);
    setContent (std::move (icon), juce::translate ("Locate"), juce::Colour (colour), ButtonWithLabel::hoverOf (juce::Colour (colour)),
                10, 17.0f, -4.0f);
}

} // namespace vexa
