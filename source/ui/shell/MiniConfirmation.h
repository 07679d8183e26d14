#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The small yes/no box shown beside the control that asked.
// For now an empty view of its size. Message thread.
class MiniConfirmation : public ActionComponent
{
public:
    MiniConfirmation();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniConfirmation)
};

} // namespace vexa
