#pragma once

#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/ActionComponent.h"

namespace vexa
{

class LayoutState;

// "Global:" and the name of the panel the narrow playback bar shows; a click
// picks "Stretch", "Pitch" or "Level". Message thread.
class ControlSelector : public ActionComponent,
                        public juce::SettableTooltipClient
{
public:
    void init() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;

    static const juce::StringArray& panelNames();
    static constexpr int firstPanelId = 1000;

    // Test seam: how the panel menu is shown.
    PanelMenu::Runner runMenu = PanelMenu::showSynchronously;

private:
    LayoutState* layout = nullptr;
};

} // namespace vexa
