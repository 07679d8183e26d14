#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/LeftClickOnly.h"

namespace vexa
{

class SettingsState;

// The "GENERAL" settings page: process-wide switches, the update check, the
// shortcut editor and resetting the warnings. A toggle flips the stored
// setting and saves settings.xml; its tick follows the settings' change
// message, so every open instance shows the same value. Message thread.
class GeneralSettingsView : public ActionComponent,
                            public juce::ChangeListener
{
public:
    GeneralSettingsView();
    ~GeneralSettingsView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    using Toggle = LeftClickOnly<juce::ToggleButton>;
    using Button = LeftClickOnly<juce::TextButton>;

    Toggle autoPlayToggle { "Auto play samples" }, zeroLatencyToggle { "Zero latency playback" },
        analyticsToggle { "Send anonymous usage data" }, autoUpdateToggle { "Automatically check for updates" },
        tooltipsToggle { "Show Tooltips" };
    Button checkNowButton { "Check Now" }, editShortcutsButton { "Edit shortcuts" },
        resetWarningsButton { "Reset warnings" };

    int getUpdatesHeadingY() const noexcept { return updatesHeadingY; }

    static constexpr const char* warningsResetTitle = "Warnings reset";
    static constexpr const char* warningsResetBody =
        "You will now be asked before any applicable action for confirmation.";

private:
    void readSettings();
    void flipAndSave (juce::CachedValue<bool>& setting);
    void toggleZeroLatency();
    void resetWarnings();

    int updatesHeadingY = 0;
    const int margin = 20;
    juce::SharedResourcePointer<SettingsState> settings;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsView)
};

} // namespace vexa
