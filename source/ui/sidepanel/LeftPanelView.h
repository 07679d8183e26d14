#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The collapsible side panel on the left with its toolbar and pages.
// For now an empty view of its size in its colour. Message thread.
class LeftPanelView : public ActionComponent
{
public:
    LeftPanelView();
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftPanelView)
};

} // namespace vexa
