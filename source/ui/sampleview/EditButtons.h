#pragma once

#include "ui/kit/BpmCell.h"
#include "ui/kit/Palette.h"
#include "ui/sampleview/EditMenus.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/ButtonLookAndFeel.h"
#include "ui/kit/LeftClickOnly.h"

#include <memory>

namespace vexa
{

// The edit row of the multi-selection: "TYPE", "KEY" and "BPM" menus whose
// choices apply to every selected sample, and an in-place tempo editor for
// the "Edit" entry. Magenta marks what acts on the whole selection. It only
// calls the controller. Message thread.
class EditButtons : public ActionComponent
{
public:
    EditButtons();
    ~EditButtons() override;

    void init() override;
    // Wires the menus, tooltips and help; called once after init().
    void attach();

    void startBpmEdit();
    void endBpmEdit();
    // A confirmed tempo from the editor: refused unless positive, else
    // limited to minimumBpm..maximumBpm and stored for every selected sample.
    void bpmEntered (double value);

    void resized() override;
    void paint (juce::Graphics&) override;

    juce::TextButton& getTypeButton() noexcept { return typeButton; }
    juce::TextButton& getBpmButton() noexcept { return bpmButton; }
    juce::TextButton& getKeyButton() noexcept { return keyButton; }
    BpmCell& getBpmEditor() noexcept { return bpmEditor; }
    ButtonLookAndFeel& getButtonLookAndFeel() noexcept { return buttonLookAndFeel; }

    // How a menu is shown; tests set it (empty: the real menu).
    EditMenus::Shower showMenu;

    static double clampBpm (double value) { return juce::jlimit (minimumBpm, maximumBpm, value); }

    static constexpr double minimumBpm = 2.0, maximumBpm = 20000.0;
    static constexpr int rowWidth = 206, rowHeight = 21, leftMargin = 19, typeWidth = 59, keyWidth = 52, bpmWidth = 56,
                         buttonGap = 5;
    static constexpr int bpmMenuOffset = 7;
    static constexpr juce::uint32 accentColour = Palette::magenta, accentOverColour = Palette::magentaOver, menuColour = Palette::magentaMenu,
                                  outlineColour = Palette::white, outlineOverColour = Palette::hover, fillColour = Palette::mid,
                                  penColour = Palette::dimGrey;

private:
    // Runs a menu with the pressed button in the accent colours, then restores them.
    int runMenu (juce::TextButton& button, const std::function<int()>& show);
    void setHelpOnHover (juce::TextButton& button, const juce::String& title, const juce::String& text);

    ButtonLookAndFeel buttonLookAndFeel;
    LeftClickOnly<juce::TextButton> typeButton;
    LeftClickOnly<juce::TextButton> bpmButton;
    LeftClickOnly<juce::TextButton> keyButton;
    BpmCell bpmEditor;
    std::unique_ptr<juce::Drawable> penIcon;
    bool penShown = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditButtons)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditButtons)
};

} // namespace vexa
