/*
 * Joins three classes around one ListBox: the view owns the buttons and listeners, the list model
 * answers the ListBox from the shared SavedSearchModel, and each row holds an editor for its name.
 * Rows reach the list through owner.owner, so the model and the view must outlive them.
 */
#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "database/SavedSearchEntry.h"

#include <functional>

namespace vexa
{

class SavedSearchModel;
class SearchFilterState;
class LocationFilterState;

// The SAVED SEARCHES page: the list of saved searches (a click applies one,
// a double click renames it in place) and New, Replace and Delete under it,
// the last two after a small confirmation. Every change goes through the
// controller; the page follows the model. Message thread.
class SavedSearchView : public ActionComponent,
                        public juce::ChangeListener
{
public:
    SavedSearchView();
    ~SavedSearchView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void resized() override;
    void paint (juce::Graphics&) override;

    void newSearch();
    void replaceSearch();
    void deleteSearch();

    class SavedSearchListModel;

    // One recycled list row. It draws the name itself and shows its editor only while its number
    // equals the model's editingRow.
    class SavedSearchListRow : public juce::Component
    {
    public:
        explicit SavedSearchListRow (SavedSearchListModel& owner);

        void resized() override;
        void paint (juce::Graphics&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

        juce::TextEditor editor;
        SavedSearchListModel& owner;
        // Rewritten on each refresh; -1 until the first one.
        int row = -1;

    private:
        juce::SharedResourcePointer<EmbeddedFonts> fonts;
    };

    class SavedSearchListModel : public juce::ListBoxModel
    {
    public:
        explicit SavedSearchListModel (SavedSearchView& owner);

        int getNumRows() override;
        // Empty because the row components do their own painting.
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
        void selectedRowsChanged (int lastRowSelected) override;
        void storeEditedName (const juce::String& text);

        SavedSearchView& owner;
        // The row being renamed, or -1 for none. A change shows after the next updateContent.
        int editingRow = -1;
    };

    // Declared before its model and look-and-feel, so it is destroyed after them; the destructor
    // detaches both.
    juce::ListBox list;
    SavedSearchListModel listModel;
    IconButton newButton, replaceButton, deleteButton;

    static constexpr const char* newSearchName = "Un-named search";

private:
    // The action receives its own copy of the entry, free to be altered and passed on.
    void confirmThenOnSelected (const juce::String& question, juce::Component& anchor,
                                std::function<void (SavedSearchView&, SavedSearchEntry)> act);
    bool isSearchActive() const;

    VexaLookAndFeel listLookAndFeel;
    juce::SharedResourcePointer<SavedSearchModel> savedSearches;
    // Both filters stay null when init had no controller; they are not owned here.
    SearchFilterState* searchFilter = nullptr;
    LocationFilterState* locationFilter = nullptr;
    // True once init has registered with the model.
    bool listeningToModel = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavedSearchView)
};

} // namespace vexa
