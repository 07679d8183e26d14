#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vexa
{

class AppActions;

// The filter on/off switch of the selected sample: a power symbol in the
// knob row's large style, else a "Filter" tick box. Used inside
// LeftClickOnly so only the left button toggles it. Message thread.
class PowerButton : public juce::ToggleButton
{
public:
    PowerButton();

    void setIconStyle (bool iconStyle);
    bool isIconStyle() const noexcept { return iconStyle; }
    void setHelpText (const juce::String& title, const juce::String& text);
    const juce::String& getHelpTitle() const noexcept { return helpTitle; }
    const juce::String& getHelpText() const noexcept { return helpText; }

    AppActions* actions = nullptr;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // Colours of the power symbol: off, off under the mouse, on, on under the mouse.
    static constexpr juce::uint32 offColour = Palette::white, offHoverColour = Palette::hover, onColour = Palette::accent,
                                  onHoverColour = Palette::accentOver;

private:
    void writeHelp (const juce::String& title, const juce::String& text);

    bool iconStyle = false;
    juce::String helpTitle, helpText;
    std::array<std::unique_ptr<juce::Drawable>, 4> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

} // namespace vexa
