/*
 * Draws one of four copies of an icon, tinted once in the constructor, by state and mouse
 * position. A change of state repaints; mouse enter and exit repaint too, because the normal state
 * has a second icon for hovering.
 */
#include "ui/kit/ThreeDots.h"

#include "ui/kit/Icons.h"

namespace vexa
{
namespace
{
    // Half the drawn width: the 13-wide icon sits just left of the middle.
    constexpr float halfWidth = 7.5f;
} // namespace

ThreeDots::ThreeDots()
    : white (Icons::create ("threedots_icn", juce::Colour (normalColour))),
      over (Icons::create ("threedots_icn", juce::Colour (overColour))),
      blue (Icons::create ("threedots_icn", juce::Colour (activeColour))),
      grey (Icons::create ("threedots_icn", juce::Colour (unavailableColour)))
{
}

void ThreeDots::setState (int newState)
{
    if (state == newState)
        return;
    state = newState;
    repaint();
}

void ThreeDots::paint (juce::Graphics& g)
{
    const juce::Drawable* image = nullptr;
    switch (state)
    {
        case normal:
            image = isMouseOver() ? over.get() : white.get();
            break;
        case active:
            image = blue.get();
            break;
        case unavailable:
            image = grey.get();
            break;
        // Other numbers draw nothing, which also keeps image from being null below.
        default:
            return;
    }
    // A width of 24 shifts the icon by 4.5, so its 13 pixels span 4.5 to 17.5.
    image->draw (g, 1.0f, juce::AffineTransform::translation ((float) getWidth() / 2.0f - halfWidth, 0.0f));
}

void ThreeDots::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ThreeDots::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

} // namespace vexa
