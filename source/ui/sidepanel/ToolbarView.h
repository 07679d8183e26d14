#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"
#include "ui/sidepanel/MidiButton.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/NewContentIcon.h"
#include "ui/kit/WarningIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

class LayoutState;
class LibraryState;
class MidiState;

// The column of icon buttons at the left edge of the side panel: opens the
// panel's pages and the help window and shows the instance's state (MIDI
// activity, a library at work or missing, new store content, an update, the
// diagnostic mode). The side panel owns it, hands it the controller and runs
// init(). Message thread only.
class ToolbarView : public ActionComponent,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    ToolbarView();
    ~ToolbarView() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    bool isMidiLightOn() const;
    // Where the spinner turns while a library is busy.
    juce::Rectangle<int> getSpinnerArea() const;
    juce::Rectangle<int> getMidiLightArea() const;

    IconButton& getTagsButton() noexcept { return tagsButton; }
    IconButton& getSettingsButton() noexcept { return settingsButton; }
    IconButton& getUpdateButton() noexcept { return updateButton; }
    IconButton& getLocationButton() noexcept { return locationButton; }
    IconButton& getAccountButton() noexcept { return accountButton; }
    IconButton& getHelpButton() noexcept { return helpButton; }
    juce::TextButton& getDebugButton() noexcept { return debugButton; }
    WarningIcon& getWarningIcon() noexcept { return warningIcon; }
    NewContentIcon& getNewContentBadge() noexcept { return newContentBadge; }
    MidiButton& getMidiButton() noexcept { return midiButton; }

    // Runs one timer tick at once (tests step the light and the bell with it).
    void tick() { timerCallback(); }

    static constexpr int timerMs = 66;
    static constexpr int lightTicks = 4;
    static constexpr int bellFirstDelay = 75;
    static constexpr int bellRestTicks = 1125;
    static constexpr int bellAmplitude = 4;
    static constexpr juce::uint32 lightOnColour = Palette::successLit;
    static constexpr juce::uint32 lightOffColour = Palette::dimGrey;
    static constexpr juce::uint32 updateColour = Palette::success;
    static constexpr juce::uint32 updateOverColour = Palette::successGlow;
    static constexpr juce::uint32 spinnerActiveColour = Palette::accent;
    static constexpr juce::uint32 spinnerColour = Palette::grey99;

private:
    void timerCallback() override;
    void layoutChanged();
    void libraryChanged();
    void setHelpOnHover (juce::Button& button, const juce::String& title, const juce::String& text);

    int x0 = 10;
    int lightCountdown = 0;
    LayoutState* layout = nullptr;
    MidiState* midi = nullptr;
    juce::SharedResourcePointer<LibraryState> library;
    WarningIcon warningIcon;
    IconButton tagsButton, settingsButton, updateButton, locationButton, accountButton;
    NewContentIcon newContentBadge;
    IconButton helpButton;
    MidiButton midiButton;
    juce::TextButton debugButton { "!" };
    juce::Path lightPath;
    bool lightOn = false;
    int bellDelay = bellFirstDelay, bellAmp = bellAmplitude, bellStep = 4, bellOffset = 0, bellBaseY = 0;
    juce::CriticalSection lightLock;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarView)
};

} // namespace vexa
