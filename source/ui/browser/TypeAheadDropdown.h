#pragma once

#include "state/LibraryState.h"
#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "ui/browser/FixedFilterChip.h"
#include "ui/browser/ListBoxLookAndFeel.h"
#include "ui/browser/LocationTag.h"
#include "ui/kit/TagButtonCollection.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/ListBoxBackground.h"

#include <vector>

namespace vexa
{

class LocationFilterState;
class MultipleSelectionModel;
class SearchFilterState;
class SharedUserAccountState;

// The search field: the fixed filter chips, the tag chips of the filter and
// a one-line editor whose text is searched live while the user types, with
// a list of matching libraries, tags, labels, genres and keys under it.
// It mirrors the search filter and changes it only through the controller.
// Message thread.
class TypeAheadDropdown : public ActionComponent,
                          public juce::TextEditor::Listener,
                          public juce::KeyListener,
                          public juce::ChangeListener,
                          public juce::SettableTooltipClient,
                          private juce::Timer
{
public:
    struct TagSuggestion
    {
        TagNode::Ptr tag;
        int wordStart = 0;
        juce::String matchedName;
    };

    struct LibrarySuggestion
    {
        juce::String name;
        int sourceId = 0;
    };

    TypeAheadDropdown();
    ~TypeAheadDropdown() override;

    void init() override;

    // The height the field and its shown list draw in.
    int getNeededHeight() const;
    // The height its bounds keep, shown list or not: a key that changes the
    // suggestions then moves no bounds but the list's, and draws nothing else
    // under the field again.
    static constexpr int getReservedHeight() noexcept { return barHeight + maxVisibleRows * rowHeight; }
    void updateDropdown (bool show);
    void gatherSuggestions (bool keepAll);
    void acceptSuggestion (const TagSuggestion& suggestion, int keepUpTo);
    void commitTypedWords();
    void updateChips (const std::vector<TagNode::Ptr>& tags);
    void closeList();

    // Splits typed text into words at blanks, tabs and line breaks; a part in
    // double quotes stays one word with its quotes.
    static juce::StringArray splitWords (const juce::String& text);
    // The text without leading and trailing blanks and control characters.
    static juce::String trimmed (const juce::String& text);

    bool isListShown() const noexcept { return listShown; }
    bool isKeyMode() const noexcept { return keyMode; }
    bool isWaitingForPause() const noexcept { return isTimerRunning(); }
    int getLastTextLength() const noexcept { return lastTextLength; }
    juce::TextEditor& getEditor() noexcept { return editor; }
    juce::ListBox& getList() noexcept { return list; }
    TagButtonCollection& getChipRow() noexcept { return chipRow; }
    const std::vector<TagSuggestion>& getTagSuggestions() const noexcept { return tags; }
    const std::vector<TagSuggestion>& getGenreSuggestions() const noexcept { return genres; }
    const std::vector<TagSuggestion>& getLabelSuggestions() const noexcept { return labels; }
    const std::vector<LibrarySuggestion>& getLibrarySuggestions() const noexcept { return libraries; }
    int getNumRows() const;
    bool isHeadingRow (int row) const;
    FixedFilterChip& getFavouriteTag() noexcept { return favouriteTag; }
    LocationTag& getLocationTag() noexcept { return locationTag; }
    FixedFilterChip& getMultiselectTag() noexcept { return multiselectTag; }
    FixedFilterChip& getRecentsTag() noexcept { return recentsTag; }
    FixedFilterChip& getLoopOneshotTag() noexcept { return loopOneshotTag; }
    FixedFilterChip& getSamplePackTag() noexcept { return samplePackTag; }

    static constexpr int typingDelayMs = 200, maxVisibleRows = 18, listWidth = 150, rowHeight = 22, barHeight = 24;
    static constexpr int clearSearchId = 1009, narrowModeId = 1015, wideModeId = 1016;

    void resized() override;
    // Only the bar and what shows in the area kept for the list take the mouse.
    bool hitTest (int x, int y) override;
    bool keyPressed (const juce::KeyPress&) override { return false; }
    bool keyPressed (const juce::KeyPress&, juce::Component* origin) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Runs the right-click menu's choice (for tests and the menu alike).
    void handleMenuChoice (int id);
    // Shows a menu and answers the chosen id; tests replace it.
    std::function<int (juce::PopupMenu&)> showMenu;

private:
    class AutoCompleteListBoxModel;

    void timerCallback() override;
    void relayout();
    void watchTopLevel (juce::Component* newTopLevel);
    void selectRow (int row, bool scrollToIt);
    void acceptSelectedRow (int row, bool fromKeyboard);
    void openContextMenu();
    void updateFixedChips();

    bool listShown = false;
    int lastTextLength = -1;
    // The search text last given to the filter from this field, or shown from it.
    juce::String textOfFilter;
    std::vector<TagSuggestion> tags, genres, labels;
    std::vector<LibrarySuggestion> libraries;
    juce::TextEditor editor;
    juce::ListBox list;
    ListBoxBackground background;
    TagButtonCollection chipRow;
    std::unique_ptr<AutoCompleteListBoxModel> model;
    FixedFilterChip favouriteTag, multiselectTag, recentsTag, loopOneshotTag, samplePackTag;
    LocationTag locationTag;
    TagNode::Ptr favouritesTag;
    SearchFilterState* searchFilter = nullptr;
    LocationFilterState* locationFilter = nullptr;
    MultipleSelectionModel* multiSelection = nullptr;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    bool keyMode = false;
    ListBoxLookAndFeel listLookAndFeel;
    juce::Component::SafePointer<juce::Component> topLevel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TypeAheadDropdown)
};

} // namespace vexa
