/*
 * Strokes the two diagonals of a 10 px square as a cross and hands them to setStrokedIcon with the
 * translated label.
 */
#include "ui/kit/CancelButton.h"

namespace vexa
{

CancelButton::CancelButton()
    : ButtonWithLabel ("cancelButton")
{
    juce::Path path;
    path.startNewSubPath (1.0f, 1.0f);
    path.lineTo (11.0f, 11.0f);
    path.startNewSubPath (11.0f, 1.0f);
    path.lineTo (1.0f, 11.0f);
    setStrokedIcon (path, juce::Colour (colour), juce::translate ("Cancel"));
}

} // namespace vexa
