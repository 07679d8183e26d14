/*
 * Declares the bar and its points of contact: the table hands its geometry to alignToColumns, the
 * getters expose the controls, and showMenu can be replaced. The owner has to call init() after
 * construction, which fetches the state pointers and starts listening, and has to destroy the bar
 * while the model still exists. The timer base is private because it serves only the key menu
 * guard.
 */
#pragma once

#include "state/LibraryState.h"
#include "state/SharedUserAccountState.h"
#include "ui/browser/FavouritesToolbarButton.h"
#include "ui/browser/SearchModeControl.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"

#include <array>

namespace vexa
{

class LayoutState;
class MultipleSelectionModel;
class SearchFilterState;

// The bar above the sample table whose filters sit over the columns they
// filter and follow them as columns are resized or scrolled: selection,
// online-only, favourites, loops and one-shots, keys and the search mode.
// Message thread.
class AttributeFilter : public ActionComponent,
                        public juce::ChangeListener,
                        private juce::Timer
{
public:
    using ColumnWidths = std::array<int, 12>;

    AttributeFilter();
    ~AttributeFilter() override;

    void init() override;
    void alignToColumns (const ColumnWidths& widths, int scroll);

    IconButton& getOneShotSwitch() noexcept { return oneShot; }
    IconButton& getLoopSwitch() noexcept { return loop; }
    juce::Button& getKeyFilter() noexcept { return keyFilter; }
    IconButton& getKeyClearIcon() noexcept { return keyClear; }
    IconButton& getMultiselectFilter() noexcept { return multiselectFilter; }
    IconButton& getOnlineFilter() noexcept { return onlineFilter; }
    SearchModeControl& getSearchMode() noexcept { return searchMode; }
    FavouritesToolbarButton& getFavourites() noexcept { return favourites; }
    int getSeparatorX() const noexcept { return separatorX; }
    // True from the opening of the key menu until keyMenuGuardMs after it closes, or until a click
    // in that time has been swallowed.
    bool isKeyMenuGuardOn() const noexcept { return keyMenuJustClosed; }

    // Builds the key menu and answers the chosen id; tests replace it.
    std::function<int (juce::PopupMenu&, juce::Rectangle<int> target)> showMenu;

    // Counted from the closing of the menu.
    static constexpr int keyMenuGuardMs = 150;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    class KeyFilterButton : public juce::Button
    {
    public:
        KeyFilterButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    void timerCallback() override;
    void updateButtons();
    void updateTooltips();
    void switchClicked (IconButton& clicked);
    void keyFilterClicked();
    void setHasKeys (bool hasKeys);
    void installHelp (juce::Button& button, const juce::String& title, std::function<juce::String()> text);

    IconButton oneShot, loop;
    KeyFilterButton keyFilter;
    IconButton keyClear;
    FavouritesToolbarButton favourites;
    SearchModeControl searchMode;
    // Null until init(), like the two pointers further down; the model owns the object.
    SearchFilterState* searchFilter = nullptr;
    // One instance is shared by all holders in the process and lives as long as the last of them,
    // so the bar has to unregister from it.
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    MultipleSelectionModel* multiSelection = nullptr;
    LayoutState* layout = nullptr;
    IconButton multiselectFilter, onlineFilter;
    bool keyMenuJustClosed = false;
    // In the order of the Column enum in the .cpp; used until alignToColumns brings the table's
    // own widths.
    ColumnWidths widths { 22, 42, 25, 200, 60, 65, 50, 150, 75, 75, 170, 35 };
    int scrollOffset = 0, separatorX = 120;
    // Replaced in init() as soon as the library's state is read.
    juce::String keyHelpText { "Filter the sample list by one or more Keys." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AttributeFilter)
};

} // namespace vexa
