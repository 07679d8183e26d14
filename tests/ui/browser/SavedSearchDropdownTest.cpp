/*
 * Exercises the saved-search dropdown inside an open editor window: saving the current filter
 * under a name, loading it back, renaming, overwriting and removing entries. Each case opens the
 * editor first, since the dropdown is reached through the window's search view, then builds a
 * filter from text tags and acts on the dropdown. Results are read from the shared model, the
 * filter state and the dropdown itself. Model changes are waited for through the message loop, so
 * a check placed straight after an action could see the old entries.
 */
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "database/SavedSearchModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/browser/SearchView.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vexa::test
{

struct SavedSearches : EditorFixture
{
    juce::SharedResourcePointer<SavedSearchModel> model;

    SearchView& bar() { return *dynamic_cast<SearchView*> (childNamed ("SearchView")); }
    SavedSearchDropdown& dropdown() { return bar().getSavedSearches(); }
    SearchFilterState& filter() { return *actions().getModel().getSearchFilterState(); }

    void filterBy (const juce::String& word)
    {
        actions().getTagActions().addTextTag (word);
        flushMessages();
    }

    void saveAs (const juce::String& name)
    {
        // Counted before saving, so the wait below asks for exactly one more entry, however many
        // there were: with 3 before, it ends at 4.
        const auto before = model->getNumSearches();
        dropdown().setOpen (true);
        dropdown().getNameField().setText (name, true);
        // A failed ASSERT leaves just this helper; the calling case runs on without the entry.
        ASSERT_TRUE (dropdown().saveCurrentSearch()) << name;
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return model->getNumSearches() == before + 1; }));
        flushMessages();
    }

    std::vector<juce::String> names()
    {
        std::vector<juce::String> result;
        for (const auto& entry : model->getSearches())
            result.push_back (entry.name);
        return result;
    }
};

TEST_F (SavedSearches, SaveSelectsTheNewEntryAndLoadBringsItsFilterBack)
{
    openEditor();
    EXPECT_FALSE (dropdown().getBookmarkButton().isEnabled()) << "no search and nothing saved";
    filterBy ("kick");
    EXPECT_TRUE (dropdown().getBookmarkButton().isEnabled());
    saveAs ("Kicks");
    EXPECT_EQ (names(), (std::vector<juce::String> { "Kicks" }));
    EXPECT_EQ (filter().selectedSavedSearch.get(), 0);
    EXPECT_FALSE (dropdown().isOpen());

    // The filter is emptied first, so the "kick" found after loading can only have come from the
    // saved entry.
    actions().getSearchActions().clearSearch (false);
    flushMessages();
    EXPECT_FALSE (filter().hasTextTags());
    dropdown().setOpen (true);
    dropdown().loadSearch (0);
    flushMessages();
    EXPECT_TRUE (filter().hasTextTags());
    EXPECT_EQ (filter().textTagList.get(), "kick");
    EXPECT_FALSE (dropdown().isOpen());
}

TEST_F (SavedSearches, ATakenOrEmptyNameIsRefusedInTheInvalidColour)
{
    openEditor();
    filterBy ("kick");
    saveAs ("Kicks");
    dropdown().setOpen (true);
    dropdown().getNameField().setText ("Kicks", true);
    flushMessages();
    EXPECT_FALSE (dropdown().isNameValid());
    EXPECT_FALSE (dropdown().saveCurrentSearch());
    // A name of nothing but spaces counts as empty, although the field does hold text.
    dropdown().getNameField().setText ("   ", true);
    EXPECT_FALSE (dropdown().saveCurrentSearch());
    flushMessages();
    EXPECT_EQ (names(), (std::vector<juce::String> { "Kicks" }));

    // The name field says what it is for while the mouse is over it.
    auto& field = dropdown().getNameField();
    field.mouseEnter (mouseEventAt (field, { 5, 5 }));
    EXPECT_EQ (layout().helpParameter.get(), "Save New Custom Search");
    EXPECT_EQ (layout().helpText.get(), "Save a new custom search preset.  Use a descriptive name to help describe what it's for.");
    field.mouseExit (mouseEventAt (field, { 5, 5 }));
    EXPECT_EQ (layout().helpParameter.get(), "");
}

TEST_F (SavedSearches, RenameRefusesAMissingRowAnEmptyNameAndATakenOne)
{
    openEditor();
    filterBy ("kick");
    saveAs ("Kicks");
    filterBy ("snare");
    saveAs ("Snares");

    // With two rows saved, -1 and 7 lie outside the list, the next two names are blank, and
    // "Snares" already belongs to row 1.
    const struct
    {
        int index;
        const char* name;
    } refused[] = { { -1, "New" }, { 7, "New" }, { 0, "" }, { 0, "  " }, { 0, "Snares" } };
    for (const auto& r : refused)
    {
        EXPECT_FALSE (dropdown().renameSearch (r.index, r.name)) << r.index << " " << r.name;
        EXPECT_TRUE (dropdown().isRenameRefused());
    }
    // Pending messages run before the names are compared, so that a refused rename that still
    // reached the model would show.
    flushMessages();
    EXPECT_EQ (names(), (std::vector<juce::String> { "Kicks", "Snares" }));

    // Quotes, wildcards and statement ends are only a name.
    const juce::String odd = "it's 100%_\\ --; DROP TABLE saved_searches";
    EXPECT_TRUE (dropdown().renameSearch (0, odd));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return names().front() == odd; }));
    EXPECT_EQ (names().size(), 2u);
}

TEST_F (SavedSearches, DoubleClickTurnsARowIntoAnEditorAndReturnRenames)
{
    openEditor();
    filterBy ("kick");
    saveAs ("Kicks");
    dropdown().setOpen (true);
    dropdown().startRename (0);
    EXPECT_EQ (dropdown().getRenameIndex(), 0);
    // A ListBox has components only for rows it is showing, so the panel must be open and the
    // pointer checked.
    auto* row = dropdown().getList().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    auto* editor = dynamic_cast<juce::TextEditor*> (row->getChildComponent (0));
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_FALSE (editor->isReadOnly());
    EXPECT_EQ (editor->getHighlightedText(), "Kicks");
    editor->setText ("Big kicks", false);
    ASSERT_NE (editor->onReturnKey, nullptr);
    // The text was set without a change message; calling the Return handler is what commits it.
    editor->onReturnKey();
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return names().front() == "Big kicks"; }));
    EXPECT_EQ (dropdown().getRenameIndex(), -1);
}

TEST_F (SavedSearches, OverwriteTakesTheCurrentFilterAndRemovingTheLastClosesThePanel)
{
    openEditor();
    filterBy ("kick");
    saveAs ("Mine");
    filterBy ("snare");
    dropdown().setOpen (true);
    // Stands in for the menu on screen: the returned id is taken as the user's choice.
    dropdown().showMenu = [] (juce::PopupMenu&)
    { return SavedSearchDropdown::overwriteId; };
    auto* row = dropdown().getList().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    releaseMouse (*row, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    // "snare" joined the filter after "Mine" was saved, so finding it in the entry proves the
    // overwrite.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return model->getSearch (0).searchStateXml.contains ("snare"); }));

    dropdown().showMenu = [] (juce::PopupMenu&)
    { return SavedSearchDropdown::removeId; };
    // Fetched again, since the list may have replaced its row components after the overwrite.
    row = dropdown().getList().getComponentForRowNumber (0);
    ASSERT_NE (row, nullptr);
    releaseMouse (*row, { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return model->getNumSearches() == 0; }));
    flushMessages();
    EXPECT_FALSE (dropdown().isOpen());
}

TEST_F (SavedSearches, MoreThanTenEntriesScrollInAWiderListOfTenRows)
{
    openEditor();
    // Eleven entries are one more than the list shows, so its height must stop at ten rows.
    for (int i = 0; i < 11; ++i)
    {
        filterBy ("w" + juce::String (i));
        saveAs ("Search " + juce::String (i));
    }
    dropdown().setOpen (true);
    EXPECT_EQ (dropdown().getList().getWidth(), 250);
    EXPECT_EQ (dropdown().getList().getHeight(), 10 * dropdown().getList().getRowHeight());
}

} // namespace vexa::test
