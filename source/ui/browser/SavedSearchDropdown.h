#pragma once

#include "database/SavedSearchModel.h"
#include "state/LibraryState.h"
#include "ui/browser/ListBoxLookAndFeel.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/ListBoxBackground.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlusButton.h"
#include "ui/browser/SavedSearchHeader.h"

namespace vexa
{

class LocationFilterState;
class SearchFilterState;

// The bookmark button beside the search field and the panel it opens: save
// the current search under a name, and load, overwrite, rename or remove
// the saved ones. Every change goes through the controller. Message thread.
class SavedSearchDropdown : public ActionComponent,
                            public juce::ChangeListener
{
public:
    SavedSearchDropdown();
    ~SavedSearchDropdown() override;

    void init() override;
    void setOpen (bool shouldBeOpen);
    bool isOpen() const noexcept { return open; }

    // Saves under the trimmed name when it is a valid new name; false otherwise.
    bool saveCurrentSearch();
    // Renames the entry at the index; refuses (false, nothing changed, the
    // invalid-name state shown) a missing row, an empty name or one another
    // entry has.
    bool renameSearch (int index, const juce::String& newName);
    void removeSearch (int index);
    void overwriteSearch (int index);
    void loadSearch (int index);
    void startRename (int index);

    bool isNameValid() const noexcept { return nameValid; }
    bool isRenameRefused() const noexcept { return renameRefused; }
    int getRenameIndex() const noexcept { return renameIndex; }
    juce::TextEditor& getNameField() noexcept { return nameField; }
    juce::ListBox& getList() noexcept { return list; }
    IconButton& getBookmarkButton() noexcept { return bookmark; }
    PlusButton& getSaveButton() noexcept { return saveButton; }
    SavedSearchHeader& getHeader() noexcept { return header; }

    // Shows the row's menu and answers the chosen id; tests replace it.
    std::function<int (juce::PopupMenu&)> showMenu;

    static constexpr int panelWidth = 245, maxRows = 10, removeId = 1000, overwriteId = 1001;
    static constexpr juce::uint32 invalidColour = Palette::invalidBlue;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    class SavedSearchListModel;
    class SavedSearchListRow;

    bool searchActive() const;
    void checkName();
    void closeCheck();
    void showRowMenu (int index);
    bool isNameTaken (const juce::String& name, int exceptIndex) const;

    IconButton bookmark;
    ListBoxBackground background;
    juce::ListBox list;
    std::unique_ptr<SavedSearchListModel> model;
    ListBoxLookAndFeel listLookAndFeel;
    SavedSearchHeader header;
    juce::TextEditor nameField;
    PlusButton saveButton;
    juce::TextEditor focusSink;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<SavedSearchModel> savedSearches;
    SearchFilterState* searchFilter = nullptr;
    LocationFilterState* locationFilter = nullptr;
    bool open = false, nameValid = true, renameRefused = false;
    int renameIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavedSearchDropdown)
};

} // namespace vexa
