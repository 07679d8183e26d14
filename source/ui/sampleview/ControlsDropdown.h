#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/ControlsBase.h"
#include "ui/sampleview/Divider.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/EditMenuLookAndFeel.h"
#include "ui/kit/ListBoxBackground.h"

#include <atomic>
#include <functional>
#include <memory>

namespace vexa
{

// The small "FX" button of the selected-sample panel: a click opens a
// call-out with the sample's effect controls stacked in a column; a right
// click on a cutoff knob offers the filter slope and resonance. The call-out
// cannot reopen for a moment after it closed, so the click that closes it
// does not open it again. Message thread.
class ControlsDropdown : public ActionComponent,
                         public ControlsBase,
                         public juce::SettableTooltipClient
{
public:
    ControlsDropdown();
    ~ControlsDropdown() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Opens the call-out unless it is open or has just closed.
    void openCallOut();
    bool canOpen() const noexcept { return mayOpen.load(); }
    juce::CallOutBox* getCallOut() const noexcept { return callOut.getComponent(); }
    juce::Component& getPanel() noexcept { return panel; }

    // The filter settings menu (shared with the knob row) and what its
    // choice does to one filter's slope and resonance.
    static juce::PopupMenu createFilterMenu (const juce::String& title, bool enabled, bool is12dB, float resonance);
    static void applyFilterChoice (int chosenId, juce::CachedValue<bool>& slope, juce::CachedValue<float>& resonance);
    int showFilterMenu (const juce::String& title, bool enabled, bool is12dB, float resonance);

    // How the filter menu is shown (at the mouse); tests put a chooser here.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr int reopenDelayMs = 250;
    static constexpr int buttonWidth = 44, rowHeight = 21, panelWidth = 120, panelHeight = 167;
    static constexpr int sixDbId = 1000, lowResonanceId = 1001, mediumResonanceId = 1002, highResonanceId = 1003;
    static constexpr float lowResonance = 0.3f, mediumResonance = 2.15f, highResonance = 4.0f;
    static constexpr juce::uint32 buttonColour = Palette::lighter, chevronColour = Palette::grey99, hoverColour = Palette::hover,
                                  panelTextColour = Palette::darkBlue, menuColour = Palette::menuBlue;

private:
    void layOutPanel();
    void showFilterSettings (bool lowPassFilter);

    std::unique_ptr<juce::Drawable> iconNormal, iconHover;
    std::unique_ptr<EditMenuLookAndFeel> popupLookAndFeel;
    std::atomic<bool> mayOpen { true };
    juce::Component panel;
    ListBoxBackground panelBackground;
    Divider divider1, divider2;
    juce::Component::SafePointer<juce::CallOutBox> callOut;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsDropdown)
};

} // namespace vexa
