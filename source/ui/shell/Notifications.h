#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The toast layer at the top right; clicks on its empty area fall through.
// For now an empty view of its size. Message thread.
class Notifications : public ActionComponent
{
public:
    Notifications();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Notifications)
};

} // namespace vexa
