/*
 * Lets painting and small repaints through and drops a repaint of the holder's whole area while a
 * Hold is alive.
 */
#include "ui/browser/RowCountRepaintGate.h"

namespace vexa
{

RowCountRepaintGate::RowCountRepaintGate (juce::Component& h)
    : holder (h)
{
}

RowCountRepaintGate& RowCountRepaintGate::attachTo (juce::Component& holder)
{
    // Setting a second image would delete the first gate, which a Hold may still refer to.
    if (auto* existing = dynamic_cast<RowCountRepaintGate*> (holder.getCachedComponentImage()))
        return *existing;
    auto* gate = new RowCountRepaintGate (holder);
    holder.setCachedComponentImage (gate);
    return *gate;
}

void RowCountRepaintGate::paint (juce::Graphics& g)
{
    // Drawn exactly as without a gate: nothing is kept.
    holder.paintEntireComponent (g, false);
}

bool RowCountRepaintGate::invalidate (const juce::Rectangle<int>& area)
{
    // Returning false stops the repaint from reaching the screen.
    if (! held || ! area.contains (holder.getLocalBounds()))
        return true;
    return false;
}

} // namespace vexa
