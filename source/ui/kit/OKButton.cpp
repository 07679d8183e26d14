/*
 * Gives the button a green tick and a translated label; the tick is an open line, meant to be
 * stroked.
 */
#include "ui/kit/OKButton.h"

namespace vexa
{

OKButton::OKButton()
    : ButtonWithLabel ("okButton")
{
    setStrokedIcon (tickPath(), juce::Colour (colour), juce::translate ("OK"));
}

juce::Path OKButton::tickPath()
{
    juce::Path path;
    path.startNewSubPath (1.0f, 6.0f);
    path.lineTo (6.0f, 11.0f);
    path.lineTo (16.0f, 1.0f);
    return path;
}

} // namespace vexa
