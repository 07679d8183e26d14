#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The browser on the right: table, filter bar and the sample panels.
// For now an empty view of its size in its colour. Message thread.
class RightPanelView : public ActionComponent
{
public:
    RightPanelView();
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightPanelView)
};

} // namespace vexa
