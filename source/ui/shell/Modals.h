#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The modal overlay of dialogs, questions and job progress; hidden while nothing is shown.
// For now an empty view of its size. Message thread.
class Modals : public ActionComponent
{
public:
    Modals();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Modals)
};

} // namespace vexa
