/*
 * Binds three cached values to one node's properties; while a property is absent, its value reads
 * as false, 0 or "DRAG_DEPRECATED" respectively.
 */
#include "state/DragOptionState.h"

namespace vexa
{

DragOptionState::DragOptionState (juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse)
{
    DRAG_RAW.referTo (state, Ids::DRAG_RAW, undoManager, false);
    dragOptions.referTo (state, Ids::dragOptions, undoManager, 0);
    dragOption.referTo (state, Ids::dragOption, undoManager, deprecatedDragOption);
}

void DragOptionState::reset()
{
    resetToDefaults (dragOptions, DRAG_RAW);
}

} // namespace vexa
