#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/Palette.h"

#include <functional>

namespace vexa
{

class LayoutState;
class LibraryState;
class SampleListModel;
class SearchFilterState;

// The narrow strip of icon buttons at the sample table's right edge: column
// choice, random sample (Ctrl goes back), recent files, hide duplicates and
// current downloads. It mirrors the filter, layout, library and result and
// acts through the controller. Message thread.
class SampleListToolbar : public ActionComponent,
                          public juce::ChangeListener
{
public:
    SampleListToolbar();
    ~SampleListToolbar() override;

    void init() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    IconButton& getCurrentDownloadsButton() noexcept { return currentDownloads; }
    IconButton& getRecentFilesButton() noexcept { return recentFiles; }
    IconButton& getRandomButton() noexcept { return random; }
    IconButton& getColumnChoiceButton() noexcept { return columnChoice; }
    IconButton& getHideDuplicatesButton() noexcept { return hideDuplicates; }

    // Random: with the control key the previous random choice comes back.
    void randomClicked (bool controlHeld);
    void showColumnMenu();

    // The current downloads window; until it is wired in the layout flag flips.
    std::function<void()> onToggleCurrentDownloads;
    // Shows the column menu at the area; tests replace it. Returns the chosen id.
    std::function<int (juce::PopupMenu&, juce::Rectangle<int> target)> showMenu;

    // The heading of the column menu: "COLUMNS" on blue.
    class ColumnHeader : public juce::PopupMenu::CustomComponent
    {
    public:
        ColumnHeader();
        void getIdealSize (int& width, int& height) override;
        void paint (juce::Graphics&) override;
    };

    static constexpr int narrowWidth = 37;
    static constexpr int columnMenuShift = 93;
    static constexpr juce::uint32 separatorColour = Palette::mid;
    static constexpr juce::uint32 menuColour = Palette::menuBlue;
    static constexpr juce::uint32 pressedColour = Palette::accent;

private:
    void wireHelp (IconButton& button, const juce::String& title, const juce::String& text);
    void updateEnablement();

    IconButton currentDownloads, recentFiles, random, columnChoice, hideDuplicates;
    std::unique_ptr<juce::Drawable> randomNormal, randomOver, randomDown;
    SearchFilterState* searchFilter = nullptr;
    LayoutState* layout = nullptr;
    SampleListModel* sampleList = nullptr;
    juce::SharedResourcePointer<LibraryState> library;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleListToolbar)
};

} // namespace vexa
