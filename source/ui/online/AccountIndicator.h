#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The store's login state under the side panel.
// For now an empty view of its size. Message thread.
class AccountIndicator : public ActionComponent
{
public:
    AccountIndicator();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountIndicator)
};

} // namespace vexa
