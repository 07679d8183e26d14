#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;
class LibraryState;
class MainLog;
class SettingsState;

// The Name column of the sample table: the sample's name (red-orange when its
// file is gone) and, on the hovered row, the "More options" button with the
// sample's menu. Clicks on the name go through to the row. Message thread.
class ListNameLabel : public juce::Component,
                      private juce::Timer
{
public:
    explicit ListNameLabel (AppActions* actions);
    ~ListNameLabel() override;

    void setItem (std::shared_ptr<AudioLibraryItem> item);
    void setSelected (bool selected);
    void setMoreOptionsVisible (bool visible) { moreOptions.setVisible (visible); }
    bool isMoreOptionsVisible() const { return moreOptions.isVisible(); }
    juce::Button& getMoreOptionsButton() noexcept { return moreOptions; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    std::function<void (const juce::MouseEvent&)> onClick;
    // Pack information of a store pack's source; unset until the store view is wired in.
    std::function<void (int sourceId)> onShowPackInfo;
    // Shows the menu at the given area; tests replace it. Returns the chosen id.
    std::function<int (juce::PopupMenu&, juce::Rectangle<int> target)> showMenu;

    juce::Colour getTextColour() const;
    juce::PopupMenu buildMenu() const;
    // The menu's choice, on the sample it was shown for.
    void handleMenuResult (const std::shared_ptr<AudioLibraryItem>& target, int result);

    static constexpr int toggleLoopId = 1002;
    static constexpr int showInFolderId = 1001;
    static constexpr int filterByLibraryId = 1019;
    static constexpr int filterByFolderId = 1020;
    static constexpr int filterByPackId = 1039;
    static constexpr int keyMenuBaseId = 20000;
    static constexpr int menuLockMs = 250;
    static constexpr int menuTargetShift = 85;
    static constexpr juce::uint32 missingColour = Palette::error;
    static constexpr juce::uint32 selectedColour = Palette::accent;
    static constexpr juce::uint32 textColour = Palette::grey99;

private:
    void timerCallback() override;

    std::shared_ptr<AudioLibraryItem> item;
    // What paint draws, and what it last drew: a cell given another sample
    // that looks the same draws nothing again.
    juce::String look() const;
    juce::String paintedLook;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<SettingsState> settings;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::SharedResourcePointer<MainLog> log;
    bool selected = false;
    bool menuOpen = false;
    IconButton moreOptions;
    AppActions* actions = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListNameLabel)
};

} // namespace vexa
