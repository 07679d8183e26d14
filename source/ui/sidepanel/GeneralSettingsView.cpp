/*
 * Shows the general settings page and ties its toggles to the shared settings object. Clicking a
 * settings toggle changes the stored value, saves it and then reads the toggles back from the
 * settings, so the store and not the button decides what is ticked. A change message from the
 * settings leads to the same read. The buttons and the analytics toggle go through the controller
 * and do nothing there while it is null. resized() also works out where the second heading goes,
 * which paint() then uses.
 */
#include "ui/sidepanel/GeneralSettingsView.h"

#include "controller/AppActions.h"
#include "controller/WindowCommands.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/SettingsState.h"
#include "ui/kit/Modals.h"
#include "ui/kit/HoverHelp.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    constexpr juce::uint32 pageColour = Palette::dark;
    constexpr juce::uint32 headingColour = Palette::dimGrey;
    constexpr int toggleHeight = 16;
    constexpr int buttonWidth = 160;
    constexpr int okOnly = 0x1;
    constexpr int boxWidth = 540;
    constexpr int boxHeight = 195;
} // namespace

GeneralSettingsView::GeneralSettingsView() = default;

GeneralSettingsView::~GeneralSettingsView()
{
    // The settings object is shared and can outlive this view, so it must not keep a pointer to
    // it. The flag is set only in init(), so a view destroyed before that has nothing to remove.
    if (listening)
        settings->removeChangeListener (this);
}

void GeneralSettingsView::init()
{
    for (auto* child : std::initializer_list<juce::Component*> { &autoPlayToggle, &analyticsToggle, &tooltipsToggle,
                                                                 &autoUpdateToggle, &checkNowButton,
                                                                 &editShortcutsButton, &resetWarningsButton })
        addAndMakeVisible (child);

    describeControls (*this, {
                                 { autoPlayToggle, "Sample will automatically preview if selected in the sample list", "Auto Play",
                                   "When enabled, samples will automatically preview if selected in the sample list." },
                                 { zeroLatencyToggle, "The plugin will add no latency", "Zero Latency",
                                   "When enabled playback will have no latency but CPU usage may be higher" },
                                 { tooltipsToggle, "Tooltips are enabled", "Tooltips",
                                   "Tooltips are messages that show when hovering over a control for a moment. Turn them on or off with "
                                   "this setting." },
                                 { analyticsToggle, "Help Vexa improve its products by sending anonymous usage data.", "Send Telemetry",
                                   "Help Vexa improve its products by sending anonymous usage data." },
                                 { autoUpdateToggle, "Show notification whenever there is an update available", "Check For Updates",
                                   "A notification icon will appear if an update is available. Click the notification icon to see more "
                                   "information." },
                                 { editShortcutsButton, "Edit the keyboard shortcuts", "Edit Shortcuts",
                                   "Edit the keyboard shortcuts used in the tonalith." },
                                 { resetWarningsButton, "Reset warnings to ask every time", "Reset Warnings",
                                   "Reset warnings so that you are asked every time before an applicable action." },
                                 { checkNowButton, "Check for plugin update now", "Check Now", "Check for plugin update now" },
                             });

    autoPlayToggle.onClick = [this]
    { flipAndSave (settings->autoPlay); };
    tooltipsToggle.onClick = [this]
    { flipAndSave (settings->showTooltips); };
    autoUpdateToggle.onClick = [this]
    { flipAndSave (settings->autoCheckForUpdates); };
    zeroLatencyToggle.onClick = [this]
    { toggleZeroLatency(); };
    // The controller tells the analytics first, then saves.
    analyticsToggle.onClick = [this]
    {
        if (actions != nullptr)
            actions->getWindowCommands().toggleSendAnalytics();
        // Without a controller the stored value has not changed, yet the click has already moved
        // the tick; reading back restores it.
        readSettings();
    };
    checkNowButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getWindowCommands().checkForUpdates();
    };
    editShortcutsButton.onClick = [this]
    {
        if (actions != nullptr)
            actions->getWindowCommands().showKeyMappingEditor();
    };
    resetWarningsButton.onClick = [this]
    { resetWarnings(); };

    // Registered before the first read. JUCE ignores a listener it already holds, so a repeated
    // init() does not lead to double callbacks.
    settings->addChangeListener (this);
    listening = true;
    readSettings();
}

void GeneralSettingsView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    readSettings();
}

// Copies the stored values to the toggles. It must not send notifications: a notified toggle would
// run its onClick, which flips and saves the setting again.
void GeneralSettingsView::readSettings()
{
    autoPlayToggle.setToggleState (settings->autoPlay.get(), juce::dontSendNotification);
    zeroLatencyToggle.setToggleState (settings->zeroLatency.get(), juce::dontSendNotification);
    analyticsToggle.setToggleState (settings->sendAnalytics.get(), juce::dontSendNotification);
    autoUpdateToggle.setToggleState (settings->autoCheckForUpdates.get(), juce::dontSendNotification);
    tooltipsToggle.setToggleState (settings->showTooltips.get(), juce::dontSendNotification);
}

// Flips the stored value, not the button's state. With false stored, a click ticks the button,
// true is stored and saved, and the read back leaves the tick on. If the two had drifted apart,
// the button would end up following the store.
void GeneralSettingsView::flipAndSave (juce::CachedValue<bool>& setting)
{
    setting = ! setting.get();
    settings->save();
    // The click toggled the button itself; the stored value decides.
    readSettings();
}

void GeneralSettingsView::toggleZeroLatency()
{
    // The flip comes first because the processor is handed the new stored value below. With no
    // controller or processor, the choice is still saved.
    flipAndSave (settings->zeroLatency);
    auto* processor = actions != nullptr ? actions->getProcessor() : nullptr;
    if (processor == nullptr)
        return;
    processor->setZeroLatency (settings->zeroLatency.get());
    // Compares the latency the rule now asks for with the figure the processor last set, and
    // reports only when they differ.
    if (processor->getLatencyRule() != processor->getLatencySamples())
        processor->reportLatency();
}

void GeneralSettingsView::resetWarnings()
{
    // Stored and saved before the message, so the reset holds even when there is no modal layer to
    // show it.
    settings->tagDeleteAlways = SettingsState::tagDeleteAskEveryTime;
    settings->save();
    if (auto* modals = actions != nullptr ? actions->getModals() : nullptr)
        modals->show (TRANS (warningsResetTitle), TRANS (warningsResetBody), okOnly, true, {}, {}, boxWidth,
                      boxHeight);
}

// Cuts rows off the top of the area one after another, so each position depends on the heights and
// gaps before it. With enough height and the zero latency toggle hidden, the toggles start at 41,
// 65 and 89, the buttons at 114 and 147, and the update rows at 223 and 248.
void GeneralSettingsView::resized()
{
    auto area = getLocalBounds();
    const auto x0 = juce::jmin (getWidth(), margin + 7);
    // Never takes more than is left, so rows that do not fit get a height of zero.
    const auto take = [&area] (int height)
    { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    const auto toggle = [&] (juce::Component& c, int gap)
    {
        // withLeft() keeps the right edge, so a toggle can be clicked from x0 across to the edge
        // of the page.
        c.setBounds (take (toggleHeight).withLeft (x0));
        take (gap);
    };
    const auto button = [&] (juce::Component& c, int height, int gap)
    {
        const auto row = take (height);
        // Buttons start 3 pixels right of the toggles, at 30, and shrink on a narrow page: a width
        // of 100 leaves 70 instead of 160.
        c.setBounds (row.getX() + x0 + 3, row.getY(), juce::jmin (buttonWidth, juce::jmax (0, row.getWidth() - x0 - 3)),
                     row.getHeight());
        take (gap);
    };

    take (41);
    toggle (autoPlayToggle, 8);
    // A hidden toggle gives up its gap too, so the rows below it move up by 24 pixels.
    if (zeroLatencyToggle.isVisible())
        toggle (zeroLatencyToggle, 8);
    toggle (tooltipsToggle, 8);
    toggle (analyticsToggle, 9);
    button (editShortcutsButton, 25, 8);
    button (resetWarningsButton, 25, 51);
    // Must be read after the 51 pixel gap and before the next row is taken. The heading lands 20
    // pixels above that row, at 203 when the row starts at 223.
    updatesHeadingY = area.getY() - 20;
    toggle (autoUpdateToggle, 9);
    button (checkNowButton, 24, 0);
}

void GeneralSettingsView::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (pageColour));
    g.fillRect (0, 0, 303, getHeight());
    g.setColour (juce::Colour (headingColour));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, 13.0f));
    g.drawText ("GENERAL", juce::Rectangle<int> (20, 21, 160, 9), juce::Justification::centredLeft, false);
    // Follows the layout, since the heading moves with the rows above it; the first heading is
    // fixed.
    g.drawText ("UPDATES", juce::Rectangle<int> (20, updatesHeadingY, 160, 9), juce::Justification::centredLeft,
                false);
}

} // namespace vexa
