/*
 * Places a fixed-width downloads window and hands its close button to the owner, which must
 * outlive it. besideEditor and keptOnScreen only calculate rectangles; restorePlace applies a
 * saved state first and then corrects the result with keptOnScreen.
 */
#include "controller/CurrentDownloadsDocumentWindow.h"

#include "controller/ProductActions.h"

namespace vexa
{

CurrentDownloadsDocumentWindow::CurrentDownloadsDocumentWindow (ProductActions& ownerToUse)
    : juce::DocumentWindow (TRANS (title), juce::Colour (background), juce::DocumentWindow::closeButton, true),
      owner (&ownerToUse)
{
}

void CurrentDownloadsDocumentWindow::closeButtonPressed()
{
    owner->toggleCurrentDownloadsWindow (true);
}

juce::Rectangle<int> CurrentDownloadsDocumentWindow::besideEditor (juce::Rectangle<int> editor,
                                                                   juce::Rectangle<int> usableArea)
{
    // With a usable right edge of 1920, an editor ending at 1500 gives x = 1501, while one ending
    // at 1800 gives 1920 - 300 = 1620, overlapping the editor.
    const auto x = juce::jmax (0, juce::jmin (editor.getRight() + 1, usableArea.getRight() - width));
    return { x, editor.getY(), width, height };
}

juce::Rectangle<int> CurrentDownloadsDocumentWindow::keptOnScreen (juce::Rectangle<int> bounds,
                                                                   juce::Rectangle<int> usableArea)
{
    bounds.setSize (width, juce::jlimit (minHeight, maxHeight, bounds.getHeight()));

    // Without a known screen area only the size limits apply.
    if (usableArea.isEmpty())
        return bounds;

    // Taller than the screen: as tall as it allows, within the limits.
    if (bounds.getHeight() > usableArea.getHeight())
        bounds.setHeight (juce::jmax (minHeight, usableArea.getHeight()));

    return bounds.constrainedWithin (usableArea);
}

void CurrentDownloadsDocumentWindow::restorePlace (const juce::String& state)
{
    restoreWindowStateFromString (state);

    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto bounds = getBounds();
    const auto* display = displays.getDisplayForRect (bounds);
    const auto usable = display != nullptr ? display->userArea : displays.getTotalBounds (true);
    const auto kept = keptOnScreen (bounds, usable);

    if (kept != bounds)
        setBounds (kept);
}

} // namespace vexa
