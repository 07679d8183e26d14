#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// What the window shows while folders are dragged over it.
// For now an empty view of its size. Message thread.
class DropTargetOverlay : public ActionComponent
{
public:
    DropTargetOverlay();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DropTargetOverlay)
};

} // namespace vexa
