/*
 * Shows a bookmark button that opens a panel for saving the current search under a name and for
 * loading, renaming, overwriting or removing saved ones. init() has to run first, as it adds the
 * children and fetches the filters. setOpen() shows and hides the panel, and
 * changeListenerCallback() refreshes it when the saved list, the library or a filter changes. The
 * rows, the list model and the rename methods share renameIndex: the row with that index shows an
 * editor, and list.updateContent() must follow a change to it. Losing focus closes the panel
 * unless the mouse is still over it.
 */
#include "ui/browser/SavedSearchDropdown.h"

#include "controller/AppActions.h"
#include "state/LocationFilterState.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{
namespace
{
    const char* const placeholder = "Enter saved search name";
}

//==============================================================================
class SavedSearchDropdown::SavedSearchListRow : public juce::Component,
                                                public juce::SettableTooltipClient
{
public:
    SavedSearchListRow (SavedSearchDropdown& dropdown)
        : owner (dropdown)
    {
        setTooltip (TRANS ("Load a previously saved custom search"));
        editor.setFont ((*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
        editor.setJustification (juce::Justification::centredLeft);
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        editor.onReturnKey = [this]
        { owner.renameSearch (row, editor.getText()); };
        editor.onFocusLost = [this]
        {
            // Leaving the editor commits the name. The renameIndex test stops that once Return or
            // Escape has ended the rename, since hiding the editor also takes its focus away.
            if (! editor.isReadOnly() && editor.isEnabled() && isEnabled() && owner.renameIndex == row)
                owner.renameSearch (row, editor.getText());
        };
        editor.onEscapeKey = [this]
        {
            // Has to be cleared before the update, or the focus loss that follows would save the
            // text the user meant to drop.
            owner.renameIndex = -1;
            owner.list.updateContent();
        };
        editor.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (editor);
    }

    // The list reuses row components, so both the renaming and the plain state set every editor
    // property again. The text is set even when the editor is hidden, because paint() draws the
    // name from it.
    void setRow (int newRow, const juce::String& name, bool renaming)
    {
        row = newRow;
        editor.setText (name, true);
        editor.setVisible (renaming);
        editor.setReadOnly (! renaming);
        editor.setInterceptsMouseClicks (renaming, renaming);
        if (renaming)
        {
            editor.selectAll();
            // A component that is not on screen cannot take the keyboard focus.
            if (editor.isShowing())
                editor.grabKeyboardFocus();
        }
        else
            editor.setHighlightedRegion ({});
        repaint();
    }

    juce::TextEditor& getEditor() noexcept { return editor; }

    void resized() override
    {
        // Capped by the width, so a row that has no size yet does not give the editor a negative
        // one.
        const auto inset = juce::jmin (getWidth(), 5);
        editor.setBounds (inset, -1, getWidth() - inset, getHeight());
    }

    void paint (juce::Graphics& g) override
    {
        const auto selected = owner.searchFilter != nullptr && row == owner.searchFilter->selectedSavedSearch.get();
        if (selected)
            g.fillAll (findColour (8020));
        else if (isMouseOver (true))
            g.fillAll (juce::Colour (Palette::accent));
        const auto scrolls = owner.savedSearches->getNumSearches() > maxRows;
        // During a rename the editor shows the name, so drawing it here as well would double the
        // text.
        if (editor.isReadOnly() || ! editor.isEnabled())
        {
            // The text width gives up room for the right margin and the selection dot, with each
            // step capped so it cannot go below zero. A selected row 200 wide gets 200 - 10 - 10 -
            // 8 = 172 without scrolling and 200 - 10 - 13 = 177 with it.
            const auto left = juce::jmin (getWidth(), 10);
            auto d = getWidth() - left;
            if (! scrolls)
                d -= juce::jmin (d, 10);
            if (selected)
                d -= juce::jmin (d, scrolls ? 13 : 8);
            g.setColour (juce::Colours::white);
            g.setFont ((*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
            g.drawText (editor.getText(), left, 0, d, getHeight(), juce::Justification::centredLeft, true);
        }
        if (selected)
        {
            const auto h = getHeight();
            // Two circles with one centre make a dot with a 2 px ring. In a row 200 wide and 24
            // high without scrolling, x is 180: the outer circle starts at 178 and is 14 across,
            // the inner starts at 180 and is 10 across.
            const auto x = (float) (getWidth() - h + 4 + (scrolls ? 5 : 0));
            g.setColour (juce::Colour (Palette::mid));
            g.fillEllipse (x - 2.0f, 5.0f, (float) h - 10.0f, (float) h - 10.0f);
            g.setColour (juce::Colour (Palette::accent));
            g.fillEllipse (x, 7.0f, (float) h - 14.0f, (float) h - 14.0f);
        }
    }

    void mouseEnter (const juce::MouseEvent&) override
    {
        owner.showHelp ("Load Saved Search", "Load a previously saved custom search. Right click delete or overwrite with "
                                             "current parameters. Double click to rename.");
        repaint();
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        owner.clearHelp();
        repaint();
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        // On release the modifiers still name the button that was let go. Removing a search from
        // the menu can make the list delete this very row, so nothing here may touch the row after
        // these calls.
        if (e.mods.isRightButtonDown())
            owner.showRowMenu (row);
        else if (e.mods.isLeftButtonDown() && e.getNumberOfClicks() < 2 && owner.renameIndex != row)
            owner.loadSearch (row);
    }

    void mouseDoubleClick (const juce::MouseEvent&) override { owner.startRename (row); }

private:
    SavedSearchDropdown& owner;
    int row = -1;
    juce::TextEditor editor;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

// Supplies a component for each saved search and leaves the painting to it, which is why
// paintListBoxItem() is empty.
class SavedSearchDropdown::SavedSearchListModel : public juce::ListBoxModel
{
public:
    explicit SavedSearchListModel (SavedSearchDropdown& dropdown)
        : owner (dropdown)
    {
    }

    int getNumRows() override { return owner.savedSearches->getNumSearches(); }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

    // The list hands over ownership of the existing component: it must be returned or deleted
    // here. An index without a saved search gets no component, and a component of another type is
    // replaced.
    juce::Component* refreshComponentForRow (int index, bool, juce::Component* existing) override
    {
        const auto entry = owner.savedSearches->getSearch (index);
        if (entry.id == SavedSearchEntry::missingId)
        {
            delete existing;
            return nullptr;
        }
        auto* row = dynamic_cast<SavedSearchListRow*> (existing);
        if (row == nullptr)
        {
            delete existing;
            row = new SavedSearchListRow (owner);
        }
        row->setRow (index, entry.name, index == owner.renameIndex);
        return row;
    }

    // Hovering selects rows, so this runs as the mouse moves over the list. Keeping the focus in
    // the sink means that a later click elsewhere reaches closeCheck().
    void selectedRowsChanged (int) override
    {
        if (owner.focusSink.isShowing())
            owner.focusSink.grabKeyboardFocus();
    }

private:
    SavedSearchDropdown& owner;
};

//==============================================================================
SavedSearchDropdown::SavedSearchDropdown()
    : bookmark ("Saved Searches", Icons::source ("saved_search_icn"), TRANS ("Save and load custom searches"),
                juce::Colours::white, juce::Colour (Palette::hover)),
      model (std::make_unique<SavedSearchListModel> (*this))
{
    showMenu = [] (juce::PopupMenu& menu)
    { return menu.show(); };
}

SavedSearchDropdown::~SavedSearchDropdown()
{
    // The filters are null until init() has run, unlike the two shared resources.
    savedSearches->removeChangeListener (this);
    library->removeChangeListener (this);
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
    if (locationFilter != nullptr)
        locationFilter->removeChangeListener (this);
    // The list must let go of its model and look before the members are destroyed, as it holds
    // plain pointers to both.
    list.setModel (nullptr);
    list.setLookAndFeel (nullptr);
}

void SavedSearchDropdown::init()
{
    // Empty parts of this component let clicks through to whatever lies beneath; the children
    // still receive theirs.
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (bookmark);
    bookmark.onClick = [this]
    { setOpen (true); };
    bookmark.onStateChange = [this]
    {
        if (bookmark.getState() == juce::Button::buttonOver)
            showHelp ("Custom Searches",
                      "Save a list of your most frequent searches. Includes any filter that would appear in the search bar.");
        else if (bookmark.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };

    // Added hidden, to be shown by setOpen(). The order is also the stacking order, so the
    // background has to come first.
    for (juce::Component* c : { (juce::Component*) &background, (juce::Component*) &list, (juce::Component*) &header,
                                (juce::Component*) &nameField, (juce::Component*) &saveButton })
        addChildComponent (c);
    list.setModel (model.get());
    list.setLookAndFeel (&listLookAndFeel);
    list.setMouseMoveSelectsRows (true);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (Palette::menuBlueWash));

    addAndMakeVisible (focusSink);
    // Lies outside the visible bounds, yet counts as showing, which depends on visibility flags
    // and not on position. It can therefore hold the focus unseen.
    focusSink.setBounds (-10, -10, 10, 10);
    focusSink.onFocusLost = [this]
    { closeCheck(); };

    nameField.setTooltip (TRANS ("Save a new custom search"));
    nameField.setFont ((*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
    nameField.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    nameField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    nameField.onTextChange = [this]
    { checkName(); };
    nameField.onReturnKey = [this]
    { saveCurrentSearch(); };
    nameField.onEscapeKey = [this]
    { setOpen (false); };
    nameField.onFocusLost = [this]
    { closeCheck(); };
    saveButton.setSizeAndColours (9.0f, juce::Colours::white, juce::Colour (Palette::hover));
    // A click just moves the focus to the name field; Return does the saving.
    saveButton.onClick = [this]
    { nameField.grabKeyboardFocus(); };

    auto& vexaModel = actions->getModel();
    searchFilter = vexaModel.getSearchFilterState();
    locationFilter = vexaModel.getLocationFilterState();
    savedSearches->addChangeListener (this);
    library->addChangeListener (this);
    searchFilter->addChangeListener (this);
    locationFilter->addChangeListener (this);
    header.setHasSavedSearches (savedSearches->getNumSearches() > 0);
    changeListenerCallback (searchFilter);
    changeListenerCallback (&savedSearches.get());
}

bool SavedSearchDropdown::searchActive() const
{
    // The null test lets resized() ask before the actions have been set.
    return actions != nullptr && actions->getModel().isSearchActive();
}

void SavedSearchDropdown::setOpen (bool shouldBeOpen)
{
    // Set before anything is hidden: hiding a focused child can trigger closeCheck(), which
    // returns at once when open is already false.
    open = shouldBeOpen;
    background.setVisible (open);
    list.setVisible (open);
    header.setVisible (open);
    // The name field appears only when there is an active search to save.
    const auto withName = open && searchActive();
    nameField.setVisible (withName);
    saveButton.setVisible (withName);
    nameField.setText ({}, true);
    bookmark.setToggleState (open, juce::dontSendNotification);
    renameRefused = false;
    if (open)
    {
        // Gives the panel a focus to lose, which is how a click elsewhere gets to close it.
        if (focusSink.isShowing())
            focusSink.grabKeyboardFocus();
        checkName();
        list.deselectAllRows();
        list.updateContent();
    }
    resized();
    repaint();
}

// A new name passes -1 so that no entry is skipped; a rename passes its own index, so keeping the
// old name is allowed. The comparison is case-sensitive: "Kicks" does not block "kicks".
bool SavedSearchDropdown::isNameTaken (const juce::String& name, int exceptIndex) const
{
    const auto& entries = savedSearches->getSearches();
    for (int i = 0; i < (int) entries.size(); ++i)
        if (i != exceptIndex && entries[(size_t) i].name == name)
            return true;
    return false;
}

void SavedSearchDropdown::checkName()
{
    const auto name = nameField.getText().trim();
    // An empty field is not treated as an error here, so a freshly opened panel does not show the
    // invalid colour; saveCurrentSearch() turns the empty name down.
    nameValid = searchActive() && ! isNameTaken (name, -1);
    const auto normal = nameValid ? juce::Colours::white : juce::Colour (invalidColour);
    const auto lit = nameValid ? juce::Colour (Palette::hover) : juce::Colour (invalidColour).brighter (0.2f);
    saveButton.setSizeAndColours (9.0f, normal, lit);
    saveButton.repaint();
}

bool SavedSearchDropdown::saveCurrentSearch()
{
    // Checked again because the saved list or the search may have changed since the last
    // keystroke.
    checkName();
    const auto name = nameField.getText().trim();
    // An empty name would make a row nobody can read or pick out.
    if (! nameValid || name.isEmpty())
        return false;
    actions->getSearchActions().saveSearch (name);
    // Relies on saveSearch() having already added the entry at the end: with three saved before,
    // the count is now 4 and index 3 gets selected.
    searchFilter->selectedSavedSearch = savedSearches->getNumSearches() - 1;
    setOpen (false);
    return true;
}

bool SavedSearchDropdown::renameSearch (int index, const juce::String& newName)
{
    const auto name = newName.trim();
    auto entry = savedSearches->getSearch (index);
    // A refusal leaves renameIndex alone, so the row stays in its editing state.
    if (index < 0 || entry.id == SavedSearchEntry::missingId || name.isEmpty() || isNameTaken (name, index))
    {
        renameRefused = true;
        nameValid = false;
        return false;
    }
    renameRefused = false;
    // entry is a local copy, so the new name takes effect through replaceSavedSearch(), which gets
    // the entry with its id unchanged.
    entry.name = name;
    actions->getSearchActions().replaceSavedSearch (entry);
    // Must come before the update, or the editor's focus loss would rename a second time.
    renameIndex = -1;
    list.updateContent();
    return true;
}

void SavedSearchDropdown::startRename (int index)
{
    // The order matters. Selecting the row can move the focus to the sink; the update then gives
    // it to the row's editor. The other way round the editor would lose it again at once.
    renameIndex = index;
    list.selectRow (index);
    list.updateContent();
}

void SavedSearchDropdown::loadSearch (int index)
{
    actions->getSearchActions().loadSavedSearch (index);
    setOpen (false);
}

void SavedSearchDropdown::removeSearch (int index)
{
    const auto entry = savedSearches->getSearch (index);
    if (entry.id == SavedSearchEntry::missingId)
        return;
    actions->getSearchActions().deleteSavedSearch (entry.id);
    // Removing the last search closes the panel, even if a search is active that could be saved.
    if (savedSearches->getNumSearches() == 0)
        setOpen (false);
    list.updateContent();
}

void SavedSearchDropdown::overwriteSearch (int index)
{
    auto entry = savedSearches->getSearch (index);
    if (entry.id == SavedSearchEntry::missingId)
        return;
    // Takes the current filters but keeps the entry's id and name. The entry then matches what is
    // on screen, so it becomes the selected one.
    entry.searchStateXml = searchFilter->toXmlString();
    entry.locationStateXml = locationFilter->toXmlString();
    actions->getSearchActions().replaceSavedSearch (entry);
    searchFilter->selectedSavedSearch = index;
    repaint();
    list.updateContent();
}

void SavedSearchDropdown::showRowMenu (int index)
{
    juce::PopupMenu menu;
    menu.addItem (removeId, TRANS ("Remove"));
    menu.addItem (overwriteId, TRANS ("Overwrite"));
    // This component can be deleted while the menu is open, so the pointer is checked before any
    // member is used.
    const juce::Component::SafePointer<SavedSearchDropdown> alive (this);
    const auto chosen = showMenu (menu);
    if (alive == nullptr)
        return;
    if (chosen == removeId)
        removeSearch (index);
    else if (chosen == overwriteId)
        overwriteSearch (index);
    list.updateContent();
}

void SavedSearchDropdown::closeCheck()
{
    if (! open)
        return;
    const auto n = savedSearches->getNumSearches();
    const auto a = searchActive();
    // Must give the same height as the background in resized(), or the panel would close under the
    // mouse. Three visible rows of 22 with an active search make 66 + 30 + 13 + 39 = 148; without
    // one, 66 + 13 + 20 = 99.
    const auto height = juce::jmin (n, maxRows) * list.getRowHeight() + (a ? 30 : 0) + (n > 0 ? 13 : 0)
                        + (n > 0 && a ? 39 : 20);
    const auto area = juce::Rectangle<int> (0, 15, panelWidth, height) + getScreenPosition();
    // Focus also leaves a child when it moves to another part of the panel, so the mouse position
    // decides whether the user has really gone.
    if (! area.contains (juce::Desktop::getMousePosition()))
        setOpen (false);
}

void SavedSearchDropdown::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto n = savedSearches->getNumSearches();
    const auto a = searchActive();
    if (source == &savedSearches.get())
    {
        bookmark.setEnabled (n > 0 || a);
        header.setHasSavedSearches (n > 0);
        list.updateContent();
        list.repaint();
    }
    else
    {
        bookmark.setEnabled ((n > 0 || a) && ! library->getSources().empty());
        // A search that becomes active or inactive while the panel is open adds or removes the
        // name row without reopening it.
        nameField.setVisible (open && a);
        saveButton.setVisible (open && a);
        // The casts pick the overload that takes alpha from 0 to 255, not the float one from 0 to
        // 1.
        nameField.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha (a ? (juce::uint8) 255 : (juce::uint8) 127));
        nameField.setTextToShowWhenEmpty (TRANS (placeholder), a ? juce::Colours::white : juce::Colour (invalidColour));
        header.setSearchActive (a);
    }
    // The panel's height depends on the number of searches and on whether one is active, so either
    // branch needs a new layout.
    resized();
}

void SavedSearchDropdown::resized()
{
    const auto n = savedSearches->getNumSearches();
    const auto m = juce::jmin (n, maxRows);
    const auto h = list.getRowHeight();
    const auto a = searchActive();
    const auto scrolls = n > maxRows;
    bookmark.setBounds (0, 0, 7, 9);
    // The larger value applies when the panel has both a list and a name row. The list starts at y
    // 91 with an active search and at 41 without one, but no lower than this component's own
    // bottom edge.
    const auto f = n > 0 && a ? 39 : 20;
    background.setBounds (0, 15, panelWidth, m * h + (a ? f + 30 : f) + (n > 0 ? 13 : 0));
    header.setBounds (0, 15, panelWidth, a ? 73 : 23);
    nameField.setBounds (20, 40, 225, 20);
    saveButton.setBounds (10, 45, 11, 11);
    list.setBounds (0, juce::jmin (getHeight(), a ? 91 : 41), scrolls ? 250 : panelWidth, m * h);
}

} // namespace vexa
