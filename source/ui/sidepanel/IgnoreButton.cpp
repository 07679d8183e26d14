/*
 * Reuses the OK button's tick path with its own colour and label.
 */
#include "ui/sidepanel/IgnoreButton.h"

namespace vexa
{

IgnoreButton::IgnoreButton()
{
    setName ("ignoreButton");
    setStrokedIcon (OKButton::tickPath(), juce::Colour (colour), juce::translate ("Ignore"));
}

} // namespace vexa
