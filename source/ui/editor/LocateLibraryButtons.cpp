/*
 * Places the buttons from left to right by their own widths, then sizes the row to match, so an
 * owner can right-align it by its width.
 */
#include "ui/editor/LocateLibraryButtons.h"

namespace vexa
{

LocateLibraryButtons::LocateLibraryButtons (bool withRemove)
{
    auto removeWidth = 0;

    if (withRemove)
    {
        addAndMakeVisible (removeButton);
        removeButton.setText (juce::translate ("Remove"));
        removeButton.setTopLeftPosition (0, 0);
        removeWidth = removeButton.getWidth();
    }

    addAndMakeVisible (ignoreButton);
    // Without Remove the leading gap remains: Ignore starts at x 10, and the total width counts
    // both gaps.
    ignoreButton.setTopLeftPosition (removeWidth + gap, 0);
    addAndMakeVisible (locateButton);
    locateButton.setTopLeftPosition (removeWidth + gap + ignoreButton.getWidth() + gap, 0);

    setSize (removeWidth + ignoreButton.getWidth() + locateButton.getWidth() + 2 * gap, ignoreButton.getHeight());
}

} // namespace vexa
