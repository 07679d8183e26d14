#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The layer floating panels open in; clicks on its empty area fall through.
// For now an empty view of its size. Message thread.
class FloatingWindowOverlay : public ActionComponent
{
public:
    FloatingWindowOverlay();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingWindowOverlay)
};

} // namespace vexa
