/*
 * Captures a list's scroll position, view height and visible rows' looks, so that two captures can
 * be compared.
 */
#include "ui/browser/ShownRows.h"

namespace vexa
{

ShownRows ShownRows::of (const juce::ListBox& list, int numRows, const LookOf& lookOf)
{
    ShownRows shown;
    const auto* viewport = list.getViewport();
    if (viewport == nullptr)
        return shown;
    shown.position = viewport->getViewPositionY();
    shown.height = viewport->getViewHeight();
    const auto rowHeight = juce::jmax (1, list.getRowHeight());
    const auto first = shown.position / rowHeight;
    // Partly visible rows count: at position 30, height 100 and row height 20, rows 1 to 6 are
    // taken. With no rows last is -1 and the loop never runs.
    const auto last = juce::jmin (numRows - 1, (shown.position + shown.height - 1) / rowHeight);
    for (int row = first; row <= last; ++row)
        shown.looks.push_back (lookOf (row));
    return shown;
}

bool ShownRows::operator== (const ShownRows& other) const
{
    return position == other.position && height == other.height && looks == other.looks;
}

} // namespace vexa
