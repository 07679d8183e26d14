#pragma once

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

    // The toolbar strip's place; the strip itself is mounted here by the
    // editor once it exists (nothing is drawn there until then).
    void setToolbar (ActionComponent* strip);
    LeftPanelContentSelector& getContent() noexcept { return content; }

    static constexpr int toolbarWidth = 51;

private:
    LeftPanelContentSelector content;
    ActionComponent* toolbar = nullptr;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftPanelView)
};

} // namespace vexa
