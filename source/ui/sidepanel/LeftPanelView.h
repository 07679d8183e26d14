#pragma once

#include "ui/sidepanel/ToolbarView.h"
#include "ui/sidepanel/LeftPanelContentSelector.h"

namespace vexa
{

class LayoutState;

// The collapsible side panel on the left: the toolbar strip and, beside it,
// the page area, hidden while the layout's leftPanelOpen is false.
// Message thread.
class LeftPanelView : public ActionComponent,
                      public juce::ChangeListener
{
public:
    LeftPanelView();
    ~LeftPanelView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    LeftPanelContentSelector& getContent() noexcept { return content; }
    ToolbarView& getToolbar() noexcept { return toolbar; }

    static constexpr int toolbarWidth = 51;

private:
    LeftPanelContentSelector content;
    ToolbarView toolbar;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftPanelView)
};

} // namespace vexa
