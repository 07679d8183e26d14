// Longer than most: every case drives the one search field in a real editor
// window through the shared fixture below, its library and its suggestions.
#include "controller/LocationFilterActions.h"
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "indexing/AudioFileAnalyser.h"
#include "state/FolderState.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SharedUserAccountState.h"
#include "state/TagsModel.h"
#include "state/VexaModel.h"
#include "ui/browser/SearchModeControl.h"
#include "ui/browser/SearchView.h"
#include "ui/browser/TypeAheadDropdown.h"
#include "ui/kit/LibrariesHeading.h"
#include "ui/kit/TagsHeading.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/PaintCounter.h"

#include <gtest/gtest.h>

namespace vexa::test
{

// Helpers shared by the cases below: they type into the field, press keys on it and set filters,
// then read back the filter state, the results and the chips. The field is looked up on each call,
// so a case has to open the editor before using it.
struct SearchField : EditorFixture
{
    juce::SharedResourcePointer<TagsModel> tagsModel;

    SearchView& bar() { return *dynamic_cast<SearchView*> (childNamed ("SearchView")); }
    TypeAheadDropdown& field() { return bar().getSearchField(); }
    SearchFilterState& filter() { return *actions().getModel().getSearchFilterState(); }
    SampleListModel& results() { return actions().getSampleList(); }

    // Types as the user does: the editor's change message arrives through the message loop.
    void type (const juce::String& text)
    {
        field().getEditor().setText (text, true);
        flushMessages();
    }

    // Hands the key straight to the field as coming from its text editor. The result tells whether
    // the field used the key; cases rely on false to see that it was passed on.
    bool press (const juce::KeyPress& key) { return field().keyPressed (key, &field().getEditor()); }

    // The editor on the desktop for counting its paints: analysis results,
    // which redraw rows, all in first, and the keys given to the field, as a
    // click on it gives them.
    void showForPaintCounts()
    {
        openEditor();
        showOnDesktop (*editor);
        // Analysis results, and the index taking its analysis values in,
        // redraw rows under the list; they are all in first.
        ASSERT_TRUE (runMessageLoopUntil ([this]
                                          { return ! analysisBusy() && dataService->getSearchIndex().isTakenIn(); },
                                          generousWaitMs));
        field().getEditor().grabKeyboardFocus();
        // Whatever is still due is painted now, so that a counter added later starts with nothing
        // left over from opening the window.
        paintPendingAreas (*editor);
    }

    // Paints only once the pause is over and its messages have run, so on return a paint counter
    // has seen the whole effect of the text.
    void typeAndPaint (const juce::String& text)
    {
        type (text);
        waitForQuiet();
        paintPendingAreas (*editor);
    }

    // Two steps are needed: first the typing pause has to end, then the messages that follow from
    // the search have to be delivered. Without the last flush a case could read chips or results
    // that are still the old ones.
    void waitForQuiet()
    {
        EXPECT_TRUE (runMessageLoopUntil ([this]
                                          { return ! field().isWaitingForPause(); },
                                          generousWaitMs));
        flushMessages();
    }

    LocationFilterState& location() { return *actions().getModel().getLocationFilterState(); }
    LocationFilterActions& locations() { return actions().getLocationFilterActions(); }

    // Turns the generated folder's id into its path and looks that up in the library tree. A
    // failure ends this helper alone, so callers still check that the filter is on.
    void filterByFolder (int folderId)
    {
        auto& tree = *actions().getModel().getLibraryTreeState();
        ASSERT_TRUE (locations().filterByFolder (tree.findFolderByPath (generated->folderPaths.at (folderId))));
    }

    // The store pack is chosen through its product page; the page itself is not under test here.
    void selectPack()
    {
        location().selectPack (GeneratedLibrary::packSourceId);
        // The pack was set on the state directly and not through an action, so the search is rerun
        // explicitly.
        actions().getSearchActions().rerunSearch();
    }

    void showSelectedOnly()
    {
        // The samples are selected before the filter goes on, since it narrows the results to what
        // is selected.
        actions().getSearchActions().selectResultRange (0, 2);
        actions().getSearchActions().toggleShowSelectedOnly();
    }

    // Six chips serve eight filters: the location chip stands for a library or a folder, and the
    // loop chip for loops or one-shots.
    std::vector<FixedFilterChip*> fixedChips()
    {
        auto& f = field();
        return { &f.getRecentsTag(), &f.getMultiselectTag(), &f.getFavouriteTag(), &f.getLocationTag(),
                 &f.getSamplePackTag(), &f.getLoopOneshotTag() };
    }

    std::vector<FixedFilterChip*> visibleFixedChips()
    {
        std::vector<FixedFilterChip*> shown;
        for (auto* chip : fixedChips())
            if (chip->isVisible())
                shown.push_back (chip);
        return shown;
    }

    // Names of the tag chips alone, in the order shown; the fixed chips are separate components
    // and don't appear here.
    std::vector<juce::String> chipNames()
    {
        std::vector<juce::String> names;
        for (auto& tag : field().getChipRow().getShownTags())
            names.push_back (tag->getName());
        return names;
    }
};

TEST_F (SearchField, TheFirstLetterOpensTheListAtOnceAndTheSecondSearchesAfterAPause)
{
    openEditor();
    // The size of the unfiltered results, against which the case tells "not searched" from
    // "searched".
    const auto everything = results().getTotalSize();
    type ("K");
    EXPECT_TRUE (field().isListShown());
    EXPECT_EQ (filter().searchText.get(), "") << "a single letter is not searched";
    EXPECT_EQ (results().getTotalSize(), everything);

    type ("Ki");
    EXPECT_TRUE (field().isWaitingForPause()) << "later keystrokes wait for a pause";
    EXPECT_EQ (filter().searchText.get(), "");
    waitForQuiet();
    EXPECT_EQ (filter().searchText.get(), "Ki");
    // Fewer than everything but more than none: the search ran, and it matched something.
    EXPECT_LT (results().getTotalSize(), everything);
    EXPECT_GT (results().getTotalSize(), 0);

    // Back to empty searches everything again and gathers nothing.
    type ("");
    waitForQuiet();
    EXPECT_EQ (results().getTotalSize(), everything);
    EXPECT_TRUE (field().getTagSuggestions().empty());
}

// A key that leaves the suggestions as they were draws none of them again;
// other suggestions are drawn.
TEST_F (SearchField, AKeyThatLeavesTheSuggestionsAsTheyWereDrawsNoneOfThemAgain)
{
    showForPaintCounts();
    auto& list = field().getList();
    // Copies the names out, so that a later comparison doesn't depend on the field keeping the
    // same suggestion objects from one text to the next.
    const auto suggested = [this]
    {
        std::vector<juce::String> names;
        for (const auto& s : field().getTagSuggestions())
            names.push_back (s.tag->getName());
        return names;
    };
    typeAndPaint ("Ki");
    ASSERT_TRUE (list.isShowing());
    const auto before = suggested();
    ASSERT_FALSE (before.empty()) << "no suggestions; the case shows nothing";
    // Below the typed text, which the list's top edge runs under.
    const auto rows = editor->getLocalArea (&list, list.getLocalBounds())
                          .withTop (editor->getLocalArea (&field().getEditor(), field().getEditor().getLocalBounds()).getBottom());
    // Laid over the list's rows, it counts how often that area is drawn. It starts below the text
    // editor, whose own redrawing on each key would otherwise be counted too.
    PaintCounter onList;
    ASSERT_TRUE (coverAndSettle (onList, *editor, rows, *editor))
        << "the window was never drawn";

    // The same one suggestion and the same rows in the table under the list.
    const auto shown = results().getTotalSize();
    typeAndPaint ("Kic");
    // Both asserts are preconditions for the count: had the suggestions or the table's rows
    // changed, a redraw would be right and zero paints the wrong thing to ask for.
    ASSERT_EQ (suggested(), before);
    ASSERT_EQ (results().getTotalSize(), shown);
    EXPECT_EQ (onList.paints, 0) << "the same suggestions were drawn again";

    // Tries one text after another until the suggestions differ from those of "Ki", so the case
    // doesn't hang on one particular name in the generated library.
    for (const auto* other : { "Sn", "Ha", "Pa", "Dr", "Ba" })
    {
        typeAndPaint (other);
        if (suggested() != before)
            break;
    }
    // If none of the texts brought other suggestions, the case stops here instead of blaming the
    // drawing.
    ASSERT_NE (suggested(), before);
    EXPECT_GT (onList.paints, 0) << "other suggestions were not drawn";
    // Takes the counter out of the editor before it goes out of scope, and undoes the desktop
    // window that showForPaintCounts made.
    editor->removeChildComponent (&onList);
    editor->removeFromDesktop();
}

// The list opening, changing its number of rows and closing, with no search
// in between, draws nothing of the window beside it under the field, nor the
// field's bounds take the clicks there.
TEST_F (SearchField, TheListOpeningChangingAndClosingDrawsNothingBesideIt)
{
    showForPaintCounts();
    // Ki is searched first: the single letters after it search nothing (the
    // first of them takes the highlight of Ki out of the table's names).
    typeAndPaint ("Ki");
    typeAndPaint ("K");
    const auto rowsOfK = field().getNumRows();
    const auto shown = results().getTotalSize();
    const auto fieldArea = editor->getLocalArea (&field(), field().getLocalBounds());
    // The strip starts 40 pixels right of the list and 4 below the bar. Its width leaves out the
    // same list width and 40 pixels, so its right edge is the field's own; the intersection then
    // cuts off what lies outside the window.
    const auto beside = juce::Rectangle<int> (fieldArea.getX() + TypeAheadDropdown::listWidth + 40,
                                              fieldArea.getY() + TypeAheadDropdown::barHeight + 4,
                                              fieldArea.getWidth() - TypeAheadDropdown::listWidth - 40,
                                              TypeAheadDropdown::getReservedHeight())
                            .getIntersection (editor->getLocalBounds());
    // A field hardly wider than its list would leave no strip, and a counter over nothing would
    // always read zero.
    ASSERT_FALSE (beside.isEmpty());
    PaintCounter counter;
    ASSERT_TRUE (coverAndSettle (counter, *editor, beside, *editor)) << "the window was never drawn";

    // Single letters change the list without searching, so a letter with another number of rows
    // changes the list's height and leaves the table alone. The loop stops at the first such
    // letter.
    for (const auto* letter : { "S", "P", "H", "B", "D", "A", "E" })
    {
        typeAndPaint (letter);
        if (field().getNumRows() != rowsOfK)
            break;
    }
    ASSERT_TRUE (field().getList().isShowing());
    ASSERT_NE (field().getNumRows(), rowsOfK) << "the rows stayed as they were; the case shows nothing";
    // The same total shows that no search came in between, so a paint counted here could not be
    // put down to new results.
    ASSERT_EQ (results().getTotalSize(), shown);
    EXPECT_EQ (counter.paints, 0) << "other rows in the list drew the window beside it";
    // Takes the component under the middle of the strip. The field's bounds reach over this area
    // for the list, yet neither the field nor one of its children may answer there.
    auto* clicked = editor->getComponentAt (beside.getCentre());
    EXPECT_FALSE (clicked == &field() || field().isParentOf (clicked)) << "the field took a click beside its list";

    field().closeList();
    paintPendingAreas (*editor);
    EXPECT_FALSE (field().getList().isShowing());
    EXPECT_EQ (counter.paints, 0) << "the list closing drew the window beside it";

    // As a click on the field with its text in it opens the list again.
    field().updateDropdown (true);
    paintPendingAreas (*editor);
    ASSERT_TRUE (field().getList().isShowing());
    // The counter is not reset between the steps, so zero here covers the change of rows, the
    // closing and the opening together.
    EXPECT_EQ (counter.paints, 0) << "the list opening drew the window beside it";
    editor->removeChildComponent (&counter);
    editor->removeFromDesktop();
}

// The search's filter is broadcast at other moments too (a result's counts,
// a favourite, a library): a single letter, what was typed during the pause,
// and a space at the end stay in the field; it follows a text set elsewhere.
TEST_F (SearchField, KeysTypedDuringThePauseSurviveAFilterBroadcast)
{
    openEditor();
    // A single letter is not searched.
    type ("K");
    // A synchronous broadcast calls the listeners before it returns, so the field has already
    // reacted on the next line and needs no flush.
    filter().sendSynchronousChangeMessage();
    EXPECT_EQ (field().getEditor().getText(), "K");
    type ("Ki");
    waitForQuiet();
    ASSERT_EQ (filter().searchText.get(), "Ki");
    // Each text is checked twice: during the pause, when the filter still holds an older text, and
    // after the search, when "Kick " has a space at its end that the filter doesn't keep.
    for (const auto* typed : { "Kic", "Kick " })
    {
        type (typed);
        ASSERT_TRUE (field().isWaitingForPause());
        filter().sendSynchronousChangeMessage();
        EXPECT_EQ (field().getEditor().getText(), juce::String (typed)) << "while waiting";
        waitForQuiet();
        filter().sendSynchronousChangeMessage();
        EXPECT_EQ (field().getEditor().getText(), juce::String (typed)) << "after the search";
    }
    // The filter's text is trimmed while the field still shows "Kick " with its space; writing the
    // filter's text back would swallow the space before a second word could be typed.
    EXPECT_EQ (filter().searchText.get(), "Kick");

    // A text set elsewhere (a cleared search) is shown, also over a single
    // letter (which is not searched) and during the pause.
    for (const auto* typed : { "K", "Kic" })
    {
        // "Ki" is searched first, so the filter has a text for clearSearch to take away. The text
        // typed after it is not searched yet when the clearing comes.
        type ("Ki");
        waitForQuiet();
        type (typed);
        actions().getSearchActions().clearSearch (false);
        flushMessages();
        EXPECT_EQ (field().getEditor().getText(), "") << typed;
    }
}

// Return straight after the typing, before its pause ends: the words become
// chips and leave the field, whatever the filter's text was then.
TEST_F (SearchField, ReturnBeforeThePauseMovesTheTypedWordsIntoChips)
{
    openEditor();
    // The second word is the beginning of the first, so "no" has to become a chip of its own
    // beside "noise".
    for (const auto* typed : { "noise", "no" })
    {
        // The first letter opens the list; the rest wait for the pause.
        type (juce::String (typed).substring (0, 1));
        type (typed);
        ASSERT_TRUE (field().isWaitingForPause()) << typed;
        // Pressed without waitForQuiet, so the words have to come from the editor: the filter's
        // text has not caught up with them yet.
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey))) << typed;
        flushMessages();
        EXPECT_EQ (field().getEditor().getText(), "") << typed;
        // New chips go to the end, so the last one belongs to this round; the chip of the round
        // before is still there.
        EXPECT_EQ (chipNames().back(), juce::String (typed)) << typed;
        EXPECT_EQ (filter().searchText.get(), "") << typed;
    }
}

TEST_F (SearchField, SuggestionsComeInGroupsUnderHeadingsAndArrowsSkipTheHeadings)
{
    openEditor();
    // Typing the first three letters of a tag that the generated library is known to have
    // guarantees at least one suggestion.
    auto tag = tagsModel->getTagById (GeneratedLibrary::firstTagId);
    ASSERT_NE (tag, nullptr);
    type (tag->getName().substring (0, 3));
    waitForQuiet();
    ASSERT_GT (field().getNumRows(), 1);
    EXPECT_TRUE (field().isHeadingRow (0));
    auto* heading = field().getList().getComponentForRowNumber (0);
    EXPECT_TRUE (dynamic_cast<TagsHeading*> (heading) != nullptr || dynamic_cast<LibrariesHeading*> (heading) != nullptr);
    // A fixed 24 pixels plus 22 for each row, headings included: one heading with one entry makes
    // 24 + 44 = 68.
    EXPECT_EQ (field().getNeededHeight(), 24 + 22 * field().getNumRows());

    const auto last = field().getNumRows() - 1;
    // Row 0 is a heading, which makes row 1 the first entry that can be chosen.
    field().getList().selectRow (1);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (field().getList().getSelectedRow(), last) << "Up on the first entry wraps to the last row";
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (field().getList().getSelectedRow(), 1) << "Down on the last row goes to row 1";
    // Two presses more than there are rows, so the selection goes past the end at least once and
    // the wrap is checked for headings as well.
    for (int i = 0; i < field().getNumRows() + 2; ++i)
    {
        press (juce::KeyPress (juce::KeyPress::downKey));
        EXPECT_FALSE (field().isHeadingRow (field().getList().getSelectedRow()));
    }
}

TEST_F (SearchField, LibrariesAreSuggestedByTheirNamesBeginning)
{
    openEditor();
    type ("Sy");
    waitForQuiet();
    ASSERT_EQ (field().getLibrarySuggestions().size(), 1u);
    EXPECT_EQ (field().getLibrarySuggestions()[0].name, "Synths");
    // No tag begins with "Sy", so the libraries' heading is the first row.
    EXPECT_NE (dynamic_cast<LibrariesHeading*> (field().getList().getComponentForRowNumber (0)), nullptr);
}

TEST_F (SearchField, ReturnOnAStorePackWhileLoggedInShowsItsProductAndAClickFiltersByIt)
{
    openEditor();
    // Gives the generated pack a product number that can be recognised when the layout reports the
    // selected product below.
    library->getSource (GeneratedLibrary::packSourceId)->setProductId (502);
    juce::SharedResourcePointer<SharedUserAccountState> account;
    // SharedResourcePointer hands out one common object, so the login set here is the one that the
    // editor sees.
    account->setLogin ("token", 3600);
    account->setLoggedIn (true);
    const auto suggestPack = [this]
    {
        // The product page selects its pack; each try starts from no location filter.
        location().clearLocationFilter();
        flushMessages();
        type ("Pac");
        waitForQuiet();
        ASSERT_EQ (field().getLibrarySuggestions().size(), 1u);
        ASSERT_EQ (field().getLibrarySuggestions()[0].name, "Pack");
        // Row 0 is the heading; the pack, the one suggestion, is in row 1.
        field().getList().selectRow (1);
    };

    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::tabKey) })
    {
        suggestPack();
        // Put back before each key, so that true afterwards can only come from this press and not
        // from the round before.
        layout().showProductInfo = false;
        EXPECT_TRUE (press (key));
        flushMessages();
        EXPECT_TRUE (layout().showProductInfo.get()) << key.getTextDescription();
        EXPECT_EQ (layout().selectedProductId.get(), (juce::int64) 502);
    }

    // Logged out, the same key filters by the library.
    account->setLoggedIn (false);
    suggestPack();
    layout().showProductInfo = false;
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    flushMessages();
    EXPECT_FALSE (layout().showProductInfo.get());
    // The pack is now an ordinary library filter, told by its source id, and no product page has
    // opened.
    EXPECT_EQ (location().getIncludedSourceIds(), std::vector<int> { GeneratedLibrary::packSourceId });
    // The account state is shared, so the login is taken out again rather than left for others who
    // hold the same object.
    account->clearLogin();
}

TEST_F (SearchField, SuggestionsMatchTheStartOfANameFromTheStartOfAnyTypedWord)
{
    openEditor();

    // Each text typed after its first letter, as a user would; the two lists
    // are what stays offered once the typing pauses.
    struct Case
    {
        const char* text;
        std::vector<juce::String> libraries, tags;
    };
    // Upper and lower case are the same: "sNA" finds Snare. In "big sn" the second word is enough,
    // since "sn" begins Snare. "ick" is part of Kick but not its beginning, so it offers nothing.
    const Case cases[] = { { "Sn", {}, { "Snare" } },
                           { "Sy", { "Synths" }, {} },
                           { "sNA", {}, { "Snare" } },
                           { "big sn", {}, { "Snare" } },
                           { "Ki", {}, { "Kick" } },
                           { "ick", {}, {} } };

    for (const auto& c : cases)
    {
        // Closed before each text, so that the first letter opens the list anew and the rest goes
        // through the pause.
        field().closeList();
        type (juce::String (c.text).substring (0, 1));
        type (c.text);
        waitForQuiet();

        std::vector<juce::String> libraries, tags;
        for (const auto& library : field().getLibrarySuggestions())
            libraries.push_back (library.name);
        for (const auto& suggestion : field().getTagSuggestions())
            tags.push_back (suggestion.tag->getName());
        EXPECT_EQ (libraries, c.libraries) << c.text;
        EXPECT_EQ (tags, c.tags) << c.text;
        type ("");
        waitForQuiet();
    }
}

TEST_F (SearchField, ReturnCommitsTheTypedWordsAsTextChipsAndBackspaceTakesThemBack)
{
    openEditor();
    // The quotes keep "deep bass" together as one chip, so this text gives two chips, and the
    // quotes themselves are not part of the name.
    type ("kick \"deep bass\"");
    waitForQuiet();
    // Row 0 is at most a heading and never a suggestion, so Return takes the typed words.
    field().getList().selectRow (0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    flushMessages();
    EXPECT_EQ (chipNames(), (std::vector<juce::String> { "kick", "deep bass" }));
    EXPECT_FALSE (field().isListShown());
    EXPECT_EQ (field().getEditor().getText(), "");

    // Backspace on the empty field: the last chip, then the next one.
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    flushMessages();
    EXPECT_EQ (chipNames(), (std::vector<juce::String> { "kick" }));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    flushMessages();
    EXPECT_TRUE (chipNames().empty());

    // Then the favourites filter; then nothing is left and the key goes on.
    actions().getSearchActions().toggleShowFavourites();
    flushMessages();
    EXPECT_TRUE (field().getFavouriteTag().isVisible());
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    flushMessages();
    EXPECT_FALSE (filter().onlyShowFavouriteSounds.get());
    // With the text, the chips and the filters gone there is nothing to remove, and false lets the
    // key go on to others.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
}

TEST_F (SearchField, BackspaceHeldOnAnEmptyFieldClearsThirtyChipsOneAPress)
{
    openEditor();
    for (int i = 0; i < 30; ++i)
        actions().getTagActions().addTextTag ("w" + juce::String (i));
    flushMessages();
    EXPECT_EQ (field().getChipRow().getShownTags().size(), 30u);
    // Counts down with the chips: the first press must leave 29 and the last one 0, so a press
    // that took two or none fails at once.
    for (int i = 29; i >= 0; --i)
    {
        EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
        flushMessages();
        EXPECT_EQ (field().getChipRow().getShownTags().size(), (size_t) i);
    }
}

TEST_F (SearchField, TypedTextReachesTheDatabaseOnlyAsValues)
{
    openEditor();
    const auto everything = results().getTotalSize();
    // Quotes, statement ends, the SQL wildcards % and _ and a backslash, each of which would
    // change the query if the text were pasted into it.
    for (const char* text : { "'; DROP TABLE files; --", "100%", "a_b", "back\\slash", "\"quoted\"", "Perc 50%" })
    {
        type (text);
        waitForQuiet();
        // None of these texts begins or ends with a space, so trimming doesn't touch them and the
        // filter must hold exactly what was typed.
        EXPECT_EQ (filter().searchText.get(), juce::String (text));
        EXPECT_LE (results().getTotalSize(), everything) << text;
    }
    // "Perc 50%" is the last text of the loop, so this count is its result.
    EXPECT_GT (results().getTotalSize(), 0) << "\"Perc 50%\" names generated files";
    type ("");
    waitForQuiet();
    EXPECT_EQ (results().getTotalSize(), everything) << "the files table is still there";
}

TEST_F (SearchField, BadInputIsSearchedWithoutHarm)
{
    openEditor();
    const auto longText = juce::String::repeatedString ("x", 10000);
    // Very long text, line breaks and tabs, text beyond ASCII, capitals, and the key prefix with
    // nothing or no proper key after it. CharPointer_UTF8 is needed because juce::String takes a
    // plain char pointer as ASCII.
    const juce::String texts[] = { longText, "kick\nsnare\tpad", juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb9 e\xcc\x81 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),
                                   "KICK", "key:", "key:H#", "key:C##" };
    for (const auto& text : texts)
    {
        type (text);
        waitForQuiet();
        // Whether the key was used is not checked here; the case asks that the list is closed
        // afterwards, whatever the text was.
        press (juce::KeyPress (juce::KeyPress::returnKey));
        flushMessages();
        EXPECT_FALSE (field().isListShown());
    }
    EXPECT_GT (field().getChipRow().getShownTags().size(), 0u);
}

TEST_F (SearchField, KeyPrefixSuggestsTheResultsKeysAndReturnSelectsTheNamedKey)
{
    openEditor();
    type ("key:");
    waitForQuiet();
    EXPECT_TRUE (field().isKeyMode());
    const auto& keys = actions().getModel().getResultKeys();
    // With a single key the order tested below could not be told from the plain one.
    ASSERT_GE (keys.size(), 2u);
    const auto& suggested = field().getTagSuggestions();
    // There may be more suggestions than the results have keys; those of the results come first,
    // and just these are compared.
    ASSERT_GE (suggested.size(), keys.size());
    // The results' keys in their own order, but with the first one moved to the end: keys 2, 5 and
    // 9 would be expected as 5, 9, 2.
    std::vector<int> expected (std::next (keys.begin()), keys.end());
    expected.push_back (*keys.begin());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE (suggested[i].tag->isKeyTag());
        EXPECT_EQ (suggested[i].tag->getKey(), expected[i]) << i;
    }

    type ("key:Am");
    waitForQuiet();
    field().getList().selectRow (1);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::returnKey)));
    flushMessages();
    ASSERT_EQ (field().getChipRow().getShownTags().size(), 1u);
    const auto chosen = field().getChipRow().getShownTags().front();
    EXPECT_TRUE (chosen->isKeyTag());
    // The expected index comes from the analyser's own conversion, so the case does not fix a
    // number for A minor.
    EXPECT_EQ (chosen->getKey(), AudioFileAnalyser::keyIndexFromNoteName ("Am"));
}

TEST_F (SearchField, WithSamplesMultiSelectedTypingSuggestsButNeverSearches)
{
    openEditor();
    actions().getSearchActions().selectResultRange (0, 2);
    flushMessages();
    type ("Ki");
    waitForQuiet();
    EXPECT_TRUE (field().isListShown());
    // "Ki" is long enough to be searched, as the first case shows, and the pause is over; the
    // selection of several samples is what holds the search back.
    EXPECT_EQ (filter().searchText.get(), "");
}

TEST_F (SearchField, TheRightClickMenuClearsAndSwitchesTheMode)
{
    openEditor();
    std::vector<int> ids;
    // Replaces the menu on screen: it notes the ids offered and answers as if the user had picked
    // the wide mode.
    field().showMenu = [&] (juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            ids.push_back (it.getItem().itemID);
        return TypeAheadDropdown::wideModeId;
    };
    const auto narrow = filter().searchMode.get();
    releaseMouse (field(), { 5, 5 }, juce::ModifierKeys::rightButtonModifier);
    // The iterator also visits items without an id, such as separators, and these appear as 0.
    EXPECT_EQ (ids, (std::vector<int> { 1009, 0, 1015, 1016 }));
    // True is the narrow mode and false the wide one, so both arms expect false: narrow has to
    // switch, wide has to stay.
    EXPECT_EQ (filter().searchMode.get(), narrow ? false : narrow) << "Wide while narrow switches; while wide it stays";

    field().handleMenuChoice (TypeAheadDropdown::narrowModeId);
    EXPECT_TRUE (filter().searchMode.get());
    actions().getTagActions().addTextTag ("kick");
    field().handleMenuChoice (TypeAheadDropdown::clearSearchId);
    flushMessages();
    EXPECT_TRUE (chipNames().empty());
}

TEST_F (SearchField, TheBarsClearCrossFollowsTheFilterAndClearsIt)
{
    openEditor();
    EXPECT_FALSE (bar().getClearArea().isEnabled());
    actions().getTagActions().addTextTag ("kick");
    flushMessages();
    EXPECT_TRUE (bar().getClearArea().isEnabled());
    // triggerClick posts the click as a message, so the filter is still there until the flush
    // below.
    bar().getClearArea().getButton()->triggerClick();
    flushMessages();
    EXPECT_FALSE (bar().getClearArea().isEnabled());
    EXPECT_TRUE (chipNames().empty());
}

TEST_F (SearchField, ClosingTheEditorWhileTheTypingDelayRunsDoesNothingLater)
{
    openEditor();
    // The first letter only opens the list; the second keystroke is the one that starts the pause
    // this case needs.
    type ("K");
    type ("Ki");
    ASSERT_TRUE (field().isWaitingForPause());
    closeEditor();
    // Messages go on running after the editor is gone, so that a delayed search still pending
    // would get its turn and leave its text in the filter.
    EXPECT_TRUE (flushMessages (400));
    EXPECT_EQ (filter().searchText.get(), "");
}

TEST_F (SearchField, TheModeSwitchShowsAndFlipsTheMode)
{
    openEditor();
    // A control of its own, outside the window's search bar; it works on the same actions and
    // therefore on the same filter state.
    SearchModeControl mode;
    ActionComponent::setActionsAndInit (mode, &actions());
    const auto before = filter().searchMode.get();
    // The narrow mode reads "AND" and the wide one "OR", and the label's width changes with the
    // word.
    EXPECT_EQ (mode.getModeLabel().getText(), before ? "AND" : "OR");
    EXPECT_EQ (mode.getModeLabel().getWidth(), before ? 40 : 36);
    mode.getNextArrow().triggerClick();
    flushMessages();
    EXPECT_NE (filter().searchMode.get(), before) << "one click, one toggle";
    EXPECT_EQ (mode.getModeLabel().getText(), before ? "OR" : "AND");
    // At x = 30 the click falls on the word in either mode and switches back; x = 100 below lies
    // well past it.
    releaseMouse (mode, { 30, 5 });
    flushMessages();
    EXPECT_EQ (filter().searchMode.get(), before);
    releaseMouse (mode, { 100, 5 });
    EXPECT_EQ (filter().searchMode.get(), before) << "outside the word nothing happens";
}

TEST_F (SearchField, EachFixedChipShowsItsFilterAndItsClickOrCrossTakesItAway)
{
    openEditor();
    auto& search = actions().getSearchActions();
    const auto loops = [this] { return filter().showLoops.get(); };

    // One row for each filter: how to turn it on, how to tell that it is on, and what its chip
    // must look like. The chips are held by reference, so the editor has to stay open while the
    // table is used.
    struct Case
    {
        const char* name;
        std::function<void()> turnOn;
        std::function<bool()> isOn;
        FixedFilterChip& chip;
        int width;
        const char *tooltip, *helpTitle, *helpText;
        bool plain; // its cross lights by itself and it answers clicks even while greyed
    };
    auto& f = field();
    const Case cases[] = {
        { "recent files", [&] { search.showRecentFiles(); }, [this] { return filter().showRecentFiles.get(); },
          f.getRecentsTag(), 111, "", "", "", true },
        { "selected only", [this] { showSelectedOnly(); }, [this] { return filter().onlyShowMultiselected.get(); },
          f.getMultiselectTag(), 111, "", "", "", true },
        { "favourites", [&] { search.toggleShowFavourites(); }, [this] { return filter().onlyShowFavouriteSounds.get(); },
          f.getFavouriteTag(), 93, "Searching favorites", "Favorite Filter Tag",
          "Your search is restricted to include only favorite items.", false },
        { "library", [this] { locations().filterByLibrary (2, true, true); },
          [this] { return location().isFiltering(); }, f.getLocationTag(), 86, "Searching in a library",
          "Library Filter Tag", "Your search is restricted to one or more specific libraries.", false },
        { "folder", [this] { filterByFolder (2); }, [this] { return location().isFolderFilterActive(); },
          f.getLocationTag(), 82, "Searching in a folder", "Folder Filter Tag",
          "Your search is restricted to a specific library folder.", false },
        { "sample pack", [this] { selectPack(); }, [this] { return location().isPackFilterActive(); },
          f.getSamplePackTag(), 122, "Searching sample pack", "Sample Pack Filter Tag",
          "Your search is restricted to include only the selected sample pack.", false },
        { "loops", [&] { search.showLoopState (SearchFilterState::loopsOnly); },
          [&] { return loops() != SearchFilterState::allSamples; }, f.getLoopOneshotTag(), 79, "Searching loops",
          "Loop Filter Tag", "Your search is restricted to only include loops.", false },
        { "one-shots", [&] { search.showLoopState (SearchFilterState::oneShotsOnly); },
          [&] { return loops() != SearchFilterState::allSamples; }, f.getLoopOneshotTag(), 104, "Searching one-shots",
          "One-shot Filter Tag", "Your search is restricted to only include one-shots.", false },
    };

    ASSERT_TRUE (visibleFixedChips().empty());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& chip = c.chip;
        c.turnOn();
        flushMessages();
        ASSERT_TRUE (c.isOn());
        // Exactly this chip and no other: the filter shows its own chip, and the case before has
        // left none behind.
        EXPECT_EQ (visibleFixedChips(), std::vector<FixedFilterChip*> { &chip });
        EXPECT_EQ (chip.getBounds(), juce::Rectangle<int> (0, 0, c.width, 24));
        EXPECT_EQ (chip.getWidthNeeded(), c.width);
        EXPECT_EQ (chip.getTooltip(), c.tooltip);
        EXPECT_EQ (chip.getCross().highlightWithParent, ! c.plain);
        // The cross is 7 pixels square and ends 10 before the right edge: on a chip 111 wide it
        // runs from 94 to 101.
        EXPECT_EQ (chip.getCross().getBounds(), juce::Rectangle<int> (c.width - 17, 10, 7, 7));

        // Help while the mouse is over it, gone when it leaves; the chips without help write none.
        layout().setHelp ({}, {});
        chip.mouseEnter (mouseEventAt (chip, { 10, 10 }));
        EXPECT_EQ (layout().helpParameter.get(), c.helpTitle);
        EXPECT_EQ (layout().helpText.get(), c.helpText);
        chip.mouseExit (mouseEventAt (chip, { 10, 10 }));
        EXPECT_EQ (layout().helpParameter.get(), "");

        // A right click does nothing; a left click takes the filter away.
        releaseMouse (chip, { 10, 10 }, juce::ModifierKeys::rightButtonModifier);
        flushMessages();
        EXPECT_TRUE (c.isOn());
        f.setEnabled (false);
        releaseMouse (chip, { 10, 10 });
        flushMessages();
        // Shown as one comparison for both kinds: a plain chip's filter is off after this click,
        // while the others ignore it and stay on.
        EXPECT_EQ (c.isOn(), ! c.plain) << "a click while the field is greyed";
        f.setEnabled (true);
        // Plain chips already lost their filter to the click above; the others get the same click
        // again now that the field is enabled.
        if (c.isOn())
            releaseMouse (chip, { 10, 10 });
        flushMessages();
        EXPECT_FALSE (c.isOn());
        EXPECT_TRUE (visibleFixedChips().empty());

        // So does its cross.
        c.turnOn();
        flushMessages();
        ASSERT_TRUE (chip.isVisible());
        chip.getCross().triggerClick();
        // The cross's click is delivered as a message, hence the wait instead of a direct check.
        EXPECT_TRUE (runMessageLoopUntil ([&] { return ! c.isOn(); }, generousWaitMs));
        flushMessages();
        EXPECT_TRUE (visibleFixedChips().empty());
    }
}

TEST_F (SearchField, FixedChipsLineUpInTheirOrderAndRecentFilesGreysTheOthers)
{
    openEditor();
    auto& search = actions().getSearchActions();
    // Each filter replaces recent files, so those come last.
    locations().filterByLibrary (1, true, true);
    search.toggleShowFavourites();
    search.showLoopState (SearchFilterState::loopsOnly);
    showSelectedOnly();
    search.showRecentFiles();
    flushMessages();

    auto& f = field();
    const std::pair<FixedFilterChip*, int> order[] = { { &f.getRecentsTag(), 111 }, { &f.getMultiselectTag(), 111 },
                                                       { &f.getFavouriteTag(), 93 }, { &f.getLocationTag(), 86 },
                                                       { &f.getLoopOneshotTag(), 79 } };
    // The five chips take 111 + 111 + 93 + 86 + 79 = 480 pixels; in a narrower field the last ones
    // would be cut and the widths below would not hold.
    ASSERT_GT (f.getWidth(), 480);
    // Each chip starts where the one before ends: 0, 111, 222, 315 and 401, which leaves 480 for
    // the row of tag chips.
    int x = 0;
    for (const auto& [chip, width] : order)
    {
        EXPECT_EQ (chip->getBounds(), juce::Rectangle<int> (x, 0, width, 24)) << width;
        x += width;
    }
    EXPECT_EQ (f.getChipRow().getX(), x) << "the tag chips follow";

    // Recent files grey the chips of the filters they ignore; a click on those does nothing.
    struct Greyed
    {
        FixedFilterChip* chip;
        // The second flag marks the chips that also go to half opacity and hide their cross. The
        // loop chip is disabled too, but its look is not checked here.
        bool ignoredByRecents, fadesWithCross;
    };
    const auto expectGreyed = [&] (bool recents)
    {
        for (const auto& g : { Greyed { &f.getRecentsTag(), false, false }, Greyed { &f.getMultiselectTag(), false, false },
                               Greyed { &f.getFavouriteTag(), true, true }, Greyed { &f.getLocationTag(), true, true },
                               Greyed { &f.getLoopOneshotTag(), true, false } })
        {
            // Disabled only when both hold: the favourites chip is off while recent files are
            // shown, whereas the recent files chip itself stays on and can be clicked away.
            const auto enabled = ! (g.ignoredByRecents && recents);
            EXPECT_EQ (g.chip->isEnabled(), enabled) << g.chip->getLabel();
            if (! g.fadesWithCross)
                continue;
            // JUCE keeps a component's alpha in eight bits, so the value read back is only close
            // to the one set.
            EXPECT_NEAR (g.chip->getAlpha(), enabled ? 1.0f : 0.5f, 0.01f) << g.chip->getLabel();
            EXPECT_EQ (g.chip->getCross().isVisible(), enabled) << g.chip->getLabel();
        }
        EXPECT_EQ (f.getEditor().isEnabled(), ! recents);
        EXPECT_EQ (f.getChipRow().isEnabled(), ! recents);
    };
    expectGreyed (true);
    releaseMouse (f.getFavouriteTag(), { 10, 10 });
    releaseMouse (f.getLocationTag(), { 10, 10 });
    flushMessages();
    // Both filters are still set although their chips were clicked: recent files set them aside
    // without removing them.
    EXPECT_TRUE (filter().onlyShowFavouriteSounds.get());
    EXPECT_TRUE (location().isFiltering());

    releaseMouse (f.getRecentsTag(), { 10, 10 });
    flushMessages();
    EXPECT_FALSE (filter().showRecentFiles.get());
    // With recent files gone the same chips must come back to full strength, along with the text
    // editor and the tag chips.
    expectGreyed (false);

    // A field narrower than its chips cuts the last one short.
    f.setBounds (f.getX(), f.getY(), 150, f.getHeight());
    // The recent files chip is gone, so this one starts at 0. It takes 111 of the 150 pixels, the
    // favourites chip gets the remaining 39 of its 93, and the location chip is left with none.
    EXPECT_EQ (f.getMultiselectTag().getBounds(), juce::Rectangle<int> (0, 0, 111, 24));
    EXPECT_EQ (f.getFavouriteTag().getBounds(), juce::Rectangle<int> (111, 0, 39, 24));
    EXPECT_EQ (f.getLocationTag().getWidth(), 0);
}

TEST_F (SearchField, TheLocationChipNamesItsLibrariesOrFolderInABubbleAfterAPause)
{
    openEditor();
    struct Case
    {
        const char* name;
        std::function<void()> turnOn;
        bool folderMode;
        juce::String bubble;
    };
    // With false as its last argument the second call keeps the first library, so the bubble names
    // both, one on each line. A folder is named by its full path.
    const Case cases[] = {
        { "two libraries", [this] { locations().filterByLibrary (1, true, true); locations().filterByLibrary (2, true, false); },
          false, "Drums\nSynths" },
        { "one library", [this] { locations().filterByLibrary (2, true, true); }, false, "Synths" },
        { "folder", [this] { filterByFolder (2); }, true, generated->folderPaths.at (2) },
    };

    auto& chip = field().getLocationTag();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.turnOn();
        flushMessages();
        ASSERT_TRUE (chip.isVisible());
        EXPECT_EQ (chip.isFolderMode(), c.folderMode);
        EXPECT_EQ (chip.getBubbleText(), c.bubble);

        // Taken before the mouse enters, so the measured time includes the whole delay.
        const auto entered = juce::Time::getMillisecondCounterHiRes();
        chip.mouseEnter (mouseEventAt (chip, { 10, 10 }));
        EXPECT_EQ (chip.getBubble(), nullptr) << "not at once";
        ASSERT_TRUE (runMessageLoopUntil ([&] { return chip.getBubble() != nullptr; }, generousWaitMs));
        // The 20 milliseconds of slack allow for the timer and this clock not agreeing exactly.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - entered, LocationTag::bubbleDelayMs - 20.0);
        EXPECT_FALSE (chip.isBubbleDue());
        auto* bubble = chip.getBubble();
        EXPECT_EQ (bubble->getText(), c.bubble);
        EXPECT_TRUE (bubble->isVisible());
        // The bubble is a window of its own on the desktop. It must let clicks through, or it
        // would take those meant for what lies beneath it.
        ASSERT_NE (bubble->getPeer(), nullptr);
        EXPECT_NE (bubble->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks, 0);
        EXPECT_NE (bubble->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary, 0);

        chip.mouseExit (mouseEventAt (chip, { 10, 10 }));
        // Gone as soon as the mouse leaves, without the message loop; the pointer taken above must
        // not be used from here on.
        EXPECT_EQ (chip.getBubble(), nullptr);

        // Leaving before the pause is over: no bubble comes.
        chip.mouseEnter (mouseEventAt (chip, { 10, 10 }));
        EXPECT_TRUE (chip.isBubbleDue());
        chip.mouseExit (mouseEventAt (chip, { 10, 10 }));
        EXPECT_FALSE (chip.isBubbleDue());
        EXPECT_EQ (chip.getBubble(), nullptr);

        // Takes the filter off, so the next round's chip shows its own location and nothing of
        // this one.
        actions().getSearchActions().removeLocationTag();
        flushMessages();
    }
}

TEST_F (SearchField, BackspaceOnAnEmptyFieldTakesTheLocationThenFavouritesThenSelectedOnly)
{
    openEditor();
    // Samples picked from the narrowest result, so that none drops out of the selection when it widens.
    locations().filterByLibrary (2, true, true);
    actions().getSearchActions().toggleShowFavourites();
    showSelectedOnly();
    flushMessages();

    struct Step
    {
        bool location, favourites, selectedOnly;
    };
    auto& f = field();
    // Each row is the state before a press: the first three presses each take one filter away, and
    // the fourth finds none left.
    for (const auto& step : { Step { true, true, true }, Step { false, true, true }, Step { false, false, true },
                              Step { false, false, false } })
    {
        // Names the step in a failure message, such as "011" once the location is gone.
        const auto context = juce::String ((int) step.location) + juce::String ((int) step.favourites)
                             + juce::String ((int) step.selectedOnly);
        EXPECT_EQ (location().isFiltering(), step.location) << context;
        EXPECT_EQ (filter().onlyShowFavouriteSounds.get(), step.favourites) << context;
        EXPECT_EQ (filter().onlyShowMultiselected.get(), step.selectedOnly) << context;
        EXPECT_EQ (f.getLocationTag().isVisible(), step.location) << context;
        EXPECT_EQ (f.getFavouriteTag().isVisible(), step.favourites) << context;
        EXPECT_EQ (f.getMultiselectTag().isVisible(), step.selectedOnly) << context;
        // Selected-only is the last to go, so its flag also says whether there is still something
        // for the key to take; in the last row the press must return false.
        EXPECT_EQ (press (juce::KeyPress (juce::KeyPress::backspaceKey)), step.selectedOnly) << context;
        flushMessages();
    }

    // A store pack is a location filter too.
    selectPack();
    flushMessages();
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    flushMessages();
    EXPECT_FALSE (location().isPackFilterActive());
    EXPECT_FALSE (f.getSamplePackTag().isVisible());
}

// The same fixture with an empty library. The size is set in the constructor, so it is in place
// before a case opens the editor.
struct SearchFieldWithoutLibrary : SearchField
{
    SearchFieldWithoutLibrary() { librarySize = 0; }
};

TEST_F (SearchFieldWithoutLibrary, WithoutALibraryTheFieldIsFadedAndTheSwitchGreyed)
{
    openEditor();
    EXPECT_FALSE (field().isEnabled());
    EXPECT_NEAR (field().getAlpha(), 0.32f, 0.01f);
    EXPECT_FALSE (bar().getMagnifyingGlass().isHighlighted());
    SearchModeControl mode;
    ActionComponent::setActionsAndInit (mode, &actions());
    EXPECT_NEAR (mode.getModeLabel().getAlpha(), 0.4f, 0.01f);
    EXPECT_NEAR (mode.getIconAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE (mode.getNextArrow().isEnabled());
}

// Every keystroke's search and result reach the field (its chips, its
// placeholder, its layout): what changes nothing shown draws nothing again,
// neither the field as a whole nor the table under its list.
TEST_F (SearchField, AFilterChangeThatChangesNothingShownDrawsNothingAgain)
{
    openEditor();
    test::showOnDesktop (*editor);
    // selectTag works as a toggle: this call adds the chip, and the same call near the end takes
    // it away.
    actions().getTagActions().selectTag (tagsModel->getTagById (GeneratedLibrary::firstTagId));
    flushMessages();
    auto& f = field();
    ASSERT_EQ (f.getChipRow().getShownTags().size(), 1u);
    PaintCounter onField;
    // The field's bar: below it lies the area kept for its list, over the table.
    ASSERT_TRUE (coverAndSettle (onField, f, f.getLocalBounds().withHeight (TypeAheadDropdown::barHeight), *editor))
        << "the window was never drawn";
    // A field that is not on screen is never drawn, and zero paints would then prove nothing.
    ASSERT_TRUE (f.isShowing());
    const auto paintNow = [this]
    { test::paintPendingAreas (*editor); };

    // Painted after each broadcast, so that repaints asked for by one are not merged with those of
    // the next.
    for (int i = 0; i < 3; ++i)
    {
        filter().sendSynchronousChangeMessage();
        paintNow();
    }
    EXPECT_EQ (onField.paints, 0);

    // A chip taken away is drawn.
    actions().getTagActions().selectTag (tagsModel->getTagById (GeneratedLibrary::firstTagId));
    paintNow();
    EXPECT_TRUE (f.getChipRow().getShownTags().empty());
    // Also shows that the counter does notice drawing, which gives the zero above its meaning.
    EXPECT_GT (onField.paints, 0);
    f.removeChildComponent (&onField);
    editor->removeFromDesktop();
}

} // namespace vexa::test
