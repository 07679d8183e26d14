#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/EditBpmButton.h"
#include "ui/sampleview/EditKeyButton.h"
#include "ui/sampleview/EditMenus.h"
#include "ui/sampleview/EditTypeButton.h"
#include "ui/sampleview/ScrubbableInput.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/WarningIcon.h"

#include <memory>

namespace vexa
{

class AudioLibraryItem;
class HostState;

// The edit row of the one selected sample: its type, its tempo (a field to
// drag or type, for a one-shot the playback ratio to the host tempo) with
// the halve/double/reset menu, and its key. A warning shows when the tempo
// saved with the project differs from the database. It only calls the
// controller. Message thread.
class EditButtonsSingle : public ActionComponent,
                          public juce::ChangeListener
{
public:
    EditButtonsSingle();
    ~EditButtonsSingle() override;

    void init() override;
    // Wires the buttons' actions, tooltips and help; once, after init().
    void attach();
    // The selected sample, or nothing.
    void setItem (std::shared_ptr<AudioLibraryItem> newItem);
    std::shared_ptr<AudioLibraryItem> getItem() const { return item; }
    bool projectBpmDiffers() const;
    void placeBpmInput();

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    EditTypeButton& getTypeButton() noexcept { return typeButton; }
    EditBpmButton& getBpmButton() noexcept { return bpmButton; }
    EditKeyButton& getKeyButton() noexcept { return keyButton; }
    ScrubbableInput& getBpmInput() noexcept { return bpmInput; }
    WarningIcon& getWarningIcon() noexcept { return warningIcon; }

    // How the menus are shown; tests put a chooser here.
    EditMenus::Shower showMenu;

    static constexpr int rowHeight = 21, typeX = 24, typeWidth = 27, keyWidth = 67, tempoWidth = 65, warningShift = 18,
                         narrowWidth = 213;
    static constexpr juce::uint32 warningColour = Palette::error, warningDragColour = Palette::errorDeep, textColour = Palette::grey99,
                                  penColour = Palette::dimGrey, menuColour = Palette::menuBlue;
    static constexpr float loopMinimum = 1.0f, loopMaximum = 999.0f, loopDefault = 120.0f, ratioMinimum = 0.01f, ratioMaximum = 10.0f,
                           ratioDefault = 1.0f;

private:
    void updateWarning();
    void updateFromItem();
    double hostTempo() const;

    EditTypeButton typeButton;
    EditBpmButton bpmButton;
    EditKeyButton keyButton;
    ScrubbableInput bpmInput;
    WarningIcon warningIcon;
    std::unique_ptr<juce::Drawable> penIcon;
    std::shared_ptr<AudioLibraryItem> item;
    HostState* host = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditButtonsSingle)
};

} // namespace vexa
