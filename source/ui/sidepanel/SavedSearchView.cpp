/*
 * Shows the saved searches as a list and turns clicks into controller calls, never writing to the
 * stored entries itself. A row click selects through the ListBox, which calls selectedRowsChanged
 * and so loads that search. Renaming hangs on one shared value, the list model's editingRow: set
 * it, call updateContent, and refreshComponentForRow opens or closes the row editors to match.
 * Replace and Delete pass through confirmThenOnSelected, which looks up the selected entry once
 * the user has answered. The actions pointer must be set before init, since without it no
 * listeners are attached.
 */
#include "ui/sidepanel/SavedSearchView.h"

#include "controller/AppActions.h"
#include "controller/SearchActions.h"
#include "database/SavedSearchModel.h"
#include "state/LocationFilterState.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/kit/Icons.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/kit/HoverHelp.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The button arguments go in the order IconButton takes them; the click handlers and help are
// attached later, in init.
SavedSearchView::SavedSearchView()
    : listModel (*this),
      newButton ("New Saved Search", Icons::source ("saved_search_icn"), "New Saved Search"),
      replaceButton ("Replace Saved Search", Icons::source ("refresh_icn"), "Replace Saved Search"),
      deleteButton ("Delete Saved Search", Icons::source ("close_icn"), "Delete Saved Search")
{
}

// Undoes what init attached, and copes with an init that stopped early or never ran: the filter
// pointers are then still null and listeningToModel is still false.
SavedSearchView::~SavedSearchView()
{
    if (searchFilter != nullptr)
        searchFilter->removeChangeListener (this);
    if (locationFilter != nullptr)
        locationFilter->removeChangeListener (this);
    // The shared pointer to the model is never null, so it cannot tell whether init registered
    // this view; the flag does.
    if (listeningToModel)
        savedSearches->removeChangeListener (this);
    // The look-and-feel and the list model are declared after the list, so they are destroyed
    // before it. Detaching both here keeps the list from reaching dead objects in its own
    // destructor.
    list.setLookAndFeel (nullptr);
    list.setModel (nullptr);
}

// Builds the children first and attaches to state last, so that the early return without a
// controller still leaves a drawn page with its buttons disabled.
void SavedSearchView::init()
{
    setOpaque (false);
    for (auto* button : { &newButton, &replaceButton, &deleteButton })
        addAndMakeVisible (*button);
    addAndMakeVisible (list);
    list.setModel (&listModel);
    list.setRowHeight (20);
    list.updateContent();
    list.setLookAndFeel (&listLookAndFeel);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    newButton.onClick = [this]
    { newSearch(); };
    replaceButton.onClick = [this]
    { replaceSearch(); };
    deleteButton.onClick = [this]
    { deleteSearch(); };
    showHelpOnHover (newButton, *this, "Save Current Search", "Save the current search parameters.");
    showHelpOnHover (replaceButton, *this, "Replace Saved Search",
                     "Replace the selected Saved Search with the current search parameters.");
    showHelpOnHover (deleteButton, *this, "Delete Saved Search", "Delete the selected Saved Search.");
    // The buttons start disabled. New is enabled by the first change message if a search is
    // active; Replace and Delete also wait for a selected row.
    for (auto* button : { &newButton, &replaceButton, &deleteButton })
        button->setEnabled (false);

    if (actions == nullptr)
        return;
    searchFilter = actions->getModel().getSearchFilterState();
    locationFilter = actions->getModel().getLocationFilterState();
    // JUCE delivers sendChangeMessage later on the message thread, so these calls make
    // changeListenerCallback run once init has finished and set the buttons from the current
    // filters.
    searchFilter->addChangeListener (this);
    searchFilter->sendChangeMessage();
    locationFilter->addChangeListener (this);
    locationFilter->sendChangeMessage();
    // No first message is requested here, because updateContent above has already read the rows.
    savedSearches->addChangeListener (this);
    listeningToModel = true;
}

// Without a controller this answers false, which keeps New and Replace disabled.
bool SavedSearchView::isSearchActive() const
{
    return actions != nullptr && actions->getModel().isSearchActive();
}

// Tells two kinds of sender apart: the saved-search model, which changes the rows, and the two
// filters, which change whether there is a search worth saving.
void SavedSearchView::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &savedSearches.get())
    {
        // updateContent refreshes the row components, and the repaint covers rows whose component
        // stays the same but whose text or selection dot differs.
        list.updateContent();
        list.repaint();
        return;
    }
    // Replace needs an active search and a selected row. With no row selected it is left alone,
    // since selectedRowsChanged disabled it when the selection went away.
    newButton.setEnabled (isSearchActive());
    if (list.getSelectedRow() >= 0)
        replaceButton.setEnabled (isSearchActive());
}

// Keeps a 50 pixel band for the buttons under the list. At a height of 400 the list gets 400 - 50
// - 4 = 346; at a height of 30 the sum is -4 and jmax turns it into 0.
void SavedSearchView::resized()
{
    const auto w = getWidth(), h = getHeight();
    newButton.setBounds (8, h - 35, 25, 25);
    replaceButton.setBounds (48, h - 35, 25, 25);
    deleteButton.setBounds (88, h - 35, 25, 25);
    list.setBounds (2, 2, juce::jmax (0, w - 4), juce::jmax (0, h - juce::jmin (h, 50) - 4));
}

// Uses the same 50 pixel band as resized, cut to the view's height when that is smaller, with a 4
// pixel accent line along its top. Change both together.
void SavedSearchView::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight(), m = juce::jmin (h, 50);
    g.setColour (juce::Colour (Palette::darkest));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 5.0f);
    g.setColour (juce::Colour (Palette::mid));
    g.fillRect (0, h - m, w, m);
    g.setColour (juce::Colour (Palette::accent));
    g.fillRect (0, h - m, w, juce::jmin (m, 4));
}

// Saves under the placeholder name, then opens that row's editor so the user can name it at once.
// This relies on the new entry being the last row when saveSearch returns.
void SavedSearchView::newSearch()
{
    if (actions == nullptr)
        return;
    actions->getSearchActions().saveSearch (newSearchName);
    list.updateContent();
    const auto last = listModel.getNumRows() - 1;
    // Selecting the row also runs selectedRowsChanged, which enables the buttons and loads the
    // entry just saved.
    list.selectRow (last);
    // The second updateContent is what opens the editor: refreshComponentForRow compares each row
    // with editingRow, which was not yet set during the first call.
    listModel.editingRow = last;
    list.updateContent();
}

// Puts the current filters into a copy of the selected entry. The copy keeps its id and name, so
// the controller gets the same entry with new search content.
void SavedSearchView::replaceSearch()
{
    confirmThenOnSelected (TRANS ("Replace Saved Search?"), replaceButton, [] (SavedSearchView& view, SavedSearchEntry entry)
                           {
        entry.searchStateXml = view.searchFilter->toXmlString();
        entry.locationStateXml = view.locationFilter->toXmlString();
        view.actions->getSearchActions().replaceSavedSearch (entry); });
}

// Deletes by id, then clears the selection so that the entry which moves up into the row is not
// left selected. Clearing also runs selectedRowsChanged with -1, which disables Replace and
// Delete.
void SavedSearchView::deleteSearch()
{
    confirmThenOnSelected (TRANS ("Delete Saved Search?"), deleteButton, [] (SavedSearchView& view, SavedSearchEntry entry)
                           {
        view.actions->getSearchActions().deleteSavedSearch (entry.id);
        view.list.deselectAllRows(); });
}

// Asks beside the button; a Yes acts on the entry selected when answered, if
// the view and its row are still there.
void SavedSearchView::confirmThenOnSelected (const juce::String& question, juce::Component& anchor,
                                             std::function<void (SavedSearchView&, SavedSearchEntry)> act)
{
    // Without a controller or a confirmation component nothing is asked and nothing is done; the
    // action never runs unconfirmed.
    auto* confirmation = actions != nullptr ? actions->getMiniConfirmation() : nullptr;
    if (confirmation == nullptr)
        return;
    // The answer comes after this method has returned, and the view may be gone by then. The safe
    // pointer turns null in that case, where a captured this would dangle.
    const juce::Component::SafePointer<SavedSearchView> safe (this);
    confirmation->setCallback ([safe, confirmation, act = std::move (act)] (bool yes, bool)
                               {
        // The confirmation is hidden on either answer, before the tests that may return early.
        confirmation->hide();
        if (! yes || safe == nullptr || safe->actions == nullptr)
            return;
        // Looked up now rather than when the question was shown, because the selection or the list
        // may have changed meanwhile. A row that no longer yields a valid entry ends the action
        // quietly.
        auto entry = safe->savedSearches->getSearch (safe->list.getSelectedRow());
        if (entry.isValid())
            act (*safe, std::move (entry)); });
    confirmation->show (question, {}, &anchor);
}

//==============================================================================
SavedSearchView::SavedSearchListModel::SavedSearchListModel (SavedSearchView& ownerView)
    : owner (ownerView)
{
}

int SavedSearchView::SavedSearchListModel::getNumRows()
{
    return owner.savedSearches->getNumSearches();
}

// Follows the ListBox contract: the existing component is handed over, and must be either returned
// for reuse or deleted here; the list owns what is returned. A row past the end of the model gets
// no component.
juce::Component* SavedSearchView::SavedSearchListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    const auto entry = owner.savedSearches->getSearch (row);
    if (! entry.isValid())
    {
        delete existing;
        return nullptr;
    }
    // A component of another type, or none, is replaced; deleting null is harmless.
    auto* rowView = dynamic_cast<SavedSearchListRow*> (existing);
    if (rowView == nullptr)
    {
        delete existing;
        rowView = new SavedSearchListRow (*this);
    }
    // Components are recycled between rows, so the row number, text and editing state are set
    // afresh each time. Leaving one out would show the state of the row served before.
    rowView->row = row;
    auto& editor = rowView->editor;
    editor.setText (entry.name, true);
    if (row == editingRow)
    {
        editor.setVisible (true);
        editor.setReadOnly (false);
        editor.setCaretVisible (true);
        // With the whole name selected and focused, the first typed character replaces it.
        editor.selectAll();
        editor.grabKeyboardFocus();
    }
    else
    {
        // A row not being edited hides its editor and draws the name itself in paint. The
        // read-only state also tells onFocusLost that there is nothing left to store.
        editor.setVisible (false);
        editor.setReadOnly (true);
        editor.setHighlightedRegion ({});
    }
    return rowView;
}

void SavedSearchView::SavedSearchListModel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    editingRow = row;
    owner.list.updateContent();
}

// Runs for clicks, for selectRow and for deselectAllRows, the last with -1. Delete needs just a
// row, while Replace also needs an active search to store.
void SavedSearchView::SavedSearchListModel::selectedRowsChanged (int lastRowSelected)
{
    owner.replaceButton.setEnabled (lastRowSelected != -1 && owner.isSearchActive());
    owner.deleteButton.setEnabled (lastRowSelected != -1);
    // The controller is told about a cleared selection too, as row -1.
    if (owner.actions != nullptr)
        owner.actions->getSearchActions().loadSavedSearch (lastRowSelected);
}

// Ends the rename begun by setting editingRow and stores the text as typed, with no trimming or
// test for empty.
void SavedSearchView::SavedSearchListModel::storeEditedName (const juce::String& text)
{
    // The entry is fetched before editingRow is reset, as that is its index. The reset comes
    // before the store, so that a list refresh caused by the change does not open the editor
    // again.
    auto entry = owner.savedSearches->getSearch (editingRow);
    editingRow = -1;
    if (entry.isValid() && owner.actions != nullptr)
    {
        entry.name = text;
        owner.actions->getSearchActions().replaceSavedSearch (entry);
    }
    // Needed even when nothing was stored: this refresh is what closes the editor.
    owner.list.updateContent();
}

//==============================================================================
SavedSearchView::SavedSearchListRow::SavedSearchListRow (SavedSearchListModel& model)
    : owner (model)
{
    addAndMakeVisible (editor);
    editor.setFont ((*fonts)[EmbeddedFonts::ralewayRegular].withHeight (14.0f));
    editor.setJustification (juce::Justification::centredLeft);
    editor.onReturnKey = [this]
    { owner.storeEditedName (editor.getText()); };
    // Escape drops the typed text: the refresh puts the stored name back into the editor and makes
    // it read-only.
    editor.onEscapeKey = [this]
    {
        owner.editingRow = -1;
        owner.owner.list.updateContent();
    };
    editor.onFocusLost = [this]
    {
        // Clicking elsewhere stores the name. After Return or Escape the editor is already
        // read-only when the focus loss is reported, so the name is not stored a second time or
        // after a cancel.
        if (! editor.isReadOnly() && editor.isEnabled() && getParentComponent() != nullptr
            && getParentComponent()->isEnabled())
            owner.storeEditedName (editor.getText());
    };
}

// The 20 pixels on the left leave room for the selection dot. A row 200 wide gives an editor of
// 180; a row 12 wide gives 0 rather than a negative width.
void SavedSearchView::SavedSearchListRow::resized()
{
    const auto inset = juce::jmin (getWidth(), 20);
    editor.setBounds (inset, -1, getWidth() - inset, getHeight());
}

void SavedSearchView::SavedSearchListRow::paint (juce::Graphics& g)
{
    // The true argument counts the child editor as part of the row, so the highlight stays while
    // the mouse is over it.
    if (isMouseOver (true))
        g.fillAll (findColour (VexaLookAndFeel::rowOverColourId, true));
    if (editor.isReadOnly() || ! editor.isEnabled())
    {
        const auto inset = juce::jmin (getWidth(), 25);
        g.setColour (juce::Colour (Palette::grey99));
        g.setFont ((*fonts)[EmbeddedFonts::ralewayRegular].withHeight (14.0f));
        g.drawText (editor.getText(), inset, 0, getWidth() - inset, getHeight(), juce::Justification::centredLeft, true);
    }
    // The row asks the list for the selection instead of keeping its own copy. The dot spans x 6
    // to 18, left of the name at 25.
    if (row >= 0 && owner.owner.list.getSelectedRow() == row)
    {
        g.setColour (juce::Colour (Palette::accent));
        g.fillEllipse (6.0f, 4.0f, 12.0f, 12.0f);
    }
}

void SavedSearchView::SavedSearchListRow::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}
void SavedSearchView::SavedSearchListRow::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void SavedSearchView::SavedSearchListRow::mouseUp (const juce::MouseEvent&)
{
    // The row number is copied first because changing the selection refreshes the rows, which may
    // give this component another number.
    const auto thisRow = row;
    auto& list = owner.owner.list;
    juce::Component::unfocusAllComponents();
    // Deselecting first makes the list report a change even when this row was already selected, so
    // clicking it again loads its search again.
    list.deselectAllRows();
    list.selectRow (thisRow);
}

// JUCE calls this after the second mouseUp, so the unfocusing done there comes before the editor
// opens and cannot close it.
void SavedSearchView::SavedSearchListRow::mouseDoubleClick (const juce::MouseEvent&)
{
    owner.editingRow = row;
    owner.owner.list.selectRow (row);
    owner.owner.list.updateContent();
}

} // namespace vexa
