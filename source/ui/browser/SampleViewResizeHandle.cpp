/*
 * Centres a grip icon in the strip, narrows the area that reacts to the mouse and shows help while
 * the mouse is over it.
 */
#include "ui/browser/SampleViewResizeHandle.h"

#include "ui/kit/Palette.h"

namespace vexa
{

SampleViewResizeHandle::SampleViewResizeHandle()
    : dragIcon ("Drag Handle", Icons::source ("divider_drag_handle"), "Drag to resize", juce::Colour (Palette::accent),
                juce::Colour (Palette::accentOver))
{
    // Mouse events over the icon go to the strip itself, so whoever listens to the strip hears
    // those drags too.
    dragIcon.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (dragIcon);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void SampleViewResizeHandle::resized()
{
    dragIcon.setBounds ((getWidth() - iconWidth) / 2, 0, iconWidth, height);
}

bool SampleViewResizeHandle::hitTest (int x, int y)
{
    // The icon's column takes the whole strip; elsewhere the table keeps its lowest pixels.
    const auto overIcon = x >= dragIcon.getX() && x < dragIcon.getRight();
    // In a strip 200 wide the icon covers x 92 to 107; there y up to 10 hits, elsewhere up to 7.
    return y <= (overIcon ? height : looseHitHeight);
}

void SampleViewResizeHandle::mouseEnter (const juce::MouseEvent&)
{
    showHelp ("Resize Sample View",
              "Drag to resize the sample info area. Additional controls are exposed at larger sizes.");
}

void SampleViewResizeHandle::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
