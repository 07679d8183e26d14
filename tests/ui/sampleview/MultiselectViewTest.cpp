/*
 * Drives the multi-selection view inside a whole editor over a generated library. A test puts file
 * ids into the shared selection model, lets the message loop run so the view can follow, then
 * operates the view's own buttons, editors and menus. Results are read in three places that must
 * agree: the components, the state models and the rows in the database file. Clicks and model
 * changes reach the view through messages, so the checks come after a flush or a wait on a
 * condition. Menus are answered by replacing a callback that returns the chosen item id.
 */
#include "controller/LibraryActions.h"
#include "controller/SampleSelectionActions.h"
#include "state/SampleFile.h"
#include "state/FavouritesModel.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SourceStatus.h"
#include "state/SelectedSampleState.h"
#include "state/TagsModel.h"
#include "ui/browser/RightPanelView.h"
#include "ui/kit/TagButton.h"
#include "ui/sampleview/MultiselectView.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/kit/Modals.h"
#include "ui/kit/VexaLookAndFeel.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/Ink.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{

using namespace test;

// Both counters are static functions from a number to its text, so this needs no editor. The title
// spells the number out in full, while the heart has little room and shortens it.
TEST (MultiselectCount, TheTitleGroupsThousandsWithCommas)
{
    // The word stays plural even for one file, so "1 Files" is the expected text. The values sit
    // on both sides of the places where a comma appears: 999 has none, 1000 gets the first, and
    // 1234567 gets two.
    const std::pair<int, const char*> cases[] = { { 1, "1 Files" }, { 2, "2 Files" }, { 999, "999 Files" }, { 1000, "1,000 Files" }, { 1234, "1,234 Files" }, { 100000, "100,000 Files" }, { 1234567, "1,234,567 Files" } };
    for (const auto& [n, text] : cases)
        EXPECT_EQ (MultiselectView::countText (n), text) << n;

    // The heart shows the exact number up to 999. From 1000 on the text no longer grows: 1000 and
    // 100000 both give "1k+".
    const std::pair<int, const char*> hearts[] = { { 1, "1" }, { 999, "999" }, { 1000, "1k+" }, { 100000, "1k+" } };
    for (const auto& [n, text] : hearts)
        EXPECT_EQ (MultiselectFavouriteButton::countText (n), text) << n;
}

// Opens an editor on a generated library and adds helpers that choose file ids, select them and
// read back what the database holds. The generated list is the record of how each file started
// out; edits made by a test do not change it.
struct MultiselectInEditor : EditorFixture
{
    void SetUp() override
    {
        // Set before the base set-up runs, and large enough for the test that selects 2,000 local
        // files with a settings row. That test asserts that it really got 2,000.
        librarySize = 2500;
        EditorFixture::SetUp();
        openEditor();

        // The start-up's analysis ends by running the search again, which
        // keeps the selection within the result: a selection the library
        // mostly lacks would lose its ids whenever that came after it.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! analysisBusy(); }));
        flushMessages();
    }

    RightPanelView& panel() { return *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView")); }
    MultiselectView& view() { return *dynamic_cast<MultiselectView*> (&panel().getMultiselectView()); }
    MultipleSelectionModel& selection() { return *actions().getModel().getMultipleSelectionModel(); }

    // Local files that carry their settings row, as many as asked.
    std::set<int> localIds (int count, int skip = 0)
    {
        std::set<int> ids;
        // The conditions are evaluated left to right, so skip counts down only on files that are
        // eligible. With skip = 2 the first two eligible files are passed over (2, then 1) and the
        // third is taken (0 <= 0). The walk follows the generated list, so the same arguments give
        // the same ids again. Fewer than count come back when the list runs out, which is why
        // callers that depend on the size assert it.
        for (const auto& f : generated->files)
            if ((int) ids.size() < count && f.status == GeneratedLibrary::localFile && f.hasMeta && skip-- <= 0)
                ids.insert (f.id);
        return ids;
    }

    void select (const std::set<int>& ids)
    {
        // Replaces the whole selection rather than adding to it. The flush lets the view receive
        // the change, so a caller can check the components straight after this returns.
        selection().replaceSelection (FileIdSet (ids));
        flushMessages();
    }

    std::string storedFor (const std::string& table, const std::string& column, int id)
    {
        // Values come back as text, so expectations are written as the database prints them, for
        // example "2.0" for a tempo. The row is found by its id column, which suits files and
        // sample_meta; file_tags refers to files by file_id and needs a query of its own.
        return queryText (getDatabaseFile(), "SELECT " + column + " FROM " + table + " WHERE id = " + std::to_string (id));
    }

    std::string tempoOf (int id) { return storedFor ("sample_meta", "tempo", id); }

    static std::string idList (const std::set<int>& ids)
    {
        // Builds the inside of an SQL IN list: the ids 1, 5 and 9 give "1,5,9". The comma goes
        // before each id except the first, so nothing has to be trimmed at the end, and an empty
        // set gives an empty string.
        std::string list;
        for (auto id : ids)
            list += (list.empty() ? "" : ",") + std::to_string (id);
        return list;
    }

    int filesWithTagAmong (int tagId, const std::set<int>& ids)
    {
        // Reads the files that carry the tag and intersects them with ids here, so the query stays
        // short even for 2,000 ids. Looking an id up in a set gives 0 or 1, which is added
        // directly.
        int n = 0;
        for (const auto& row : queryRows (getDatabaseFile(), "SELECT file_id FROM file_tags WHERE tag_id = " + std::to_string (tagId)))
            n += (int) ids.count (std::stoi (row));
        return n;
    }
};

TEST_F (MultiselectInEditor, ShowsOneTwoAndAHundredThousandFilesWithTheHeartAfterTheCount)
{
    auto& multi = view();
    EXPECT_FALSE (multi.isVisible());
    for (const auto& [ids, text] : { std::pair<std::set<int>, juce::String> { localIds (1), "1 Files" },
                                     { localIds (2), "2 Files" } })
    {
        select (ids);
        ASSERT_TRUE (multi.isVisible());
        EXPECT_EQ (multi.getTitleLabel().getText(), text);
        const auto& title = multi.getTitleLabel();
        // The heart has no fixed place: it follows the title's text. The expected x is the label's
        // left edge plus the text width rounded up plus 8, so a text 40.2 wide puts the heart 49
        // to the right of that edge.
        const auto width = (int) std::ceil (title.getFont().getStringWidthFloat (text));
        EXPECT_EQ (multi.getFavouriteToggle().getPosition(), juce::Point<int> (title.getX() + width + 8, title.getY() + 5));
    }

    // Ids the library mostly does not have: counted, none of them a favourite.
    std::set<int> many;
    for (int id = 1; id <= 100000; ++id)
        many.insert (id);
    // Asked of the favourites model before the selection changes, so the heart is compared with
    // the model's own answer for the same ids and not with a number that depends on the generated
    // library.
    const auto knownFavourites = favourites->countFavouritesIn (FileIdSet (many));
    select (many);
    EXPECT_EQ (multi.getTitleLabel().getText(), "100,000 Files");
    EXPECT_EQ (multi.getFavouriteToggle().getState(), knownFavourites);

    // The layout and the magenta strip.
    EXPECT_EQ (multi.getEditRow().getBounds(), juce::Rectangle<int> (multi.getWidth() - 206, 14, 206, 21));
    // The tag row starts at 10 and reaches the right edge, while the edit row above keeps its
    // width of 206 and moves with that edge. In a view 500 wide they would be 490 wide and at x =
    // 294.
    EXPECT_EQ (multi.getTagRow().getBounds(), juce::Rectangle<int> (10, 48, multi.getWidth() - 10, 74));
    EXPECT_EQ (multi.getDragIcon().getBounds(), juce::Rectangle<int> (10, 17, 16, 16));
    EXPECT_EQ (multi.getClearButton().getBounds(), juce::Rectangle<int> (0, 0, 6, 6));
    const auto image = snapshotOf (multi);
    // Both probes are taken at half the width, away from the clear button in the top left corner:
    // one 2 pixels below the top for the strip, one 8 pixels above the bottom for the line.
    EXPECT_EQ (image.getPixelAt (multi.getWidth() / 2, 2).getARGB(), MultiselectView::accentColour);
    EXPECT_EQ (image.getPixelAt (multi.getWidth() / 2, multi.getHeight() - 8).getARGB(), MultiselectView::bottomLineColour);

    // The cross clears the selection and the single-sample panel returns.
    multi.getClearButton().triggerClick();
    // triggerClick only posts the click, so the selection is still unchanged until the messages
    // have been delivered.
    flushMessages();
    EXPECT_TRUE (selection().isEmpty());
    EXPECT_FALSE (multi.isVisible());
}

TEST_F (MultiselectInEditor, TheHeartShowsNoneAllOrHowManyAreFavouritesAndClicksAccordingly)
{
    auto& multi = view();
    auto& toggle = multi.getFavouriteToggle();
    std::set<int> plain;
    for (const auto& f : generated->files)
        if ((int) plain.size() < 1100 && f.status == GeneratedLibrary::localFile && ! f.favourite)
            plain.insert (f.id);
    // More than 1,000 files are needed, because the heart's text changes from the exact number to
    // "1k+" at that point.
    ASSERT_EQ (plain.size(), 1100u);
    // Counts the pixels drawn in the colour of the heart's number. Zero means that no number is
    // painted, which getState alone could not show.
    const auto countInk = [&]
    { return inkOf (snapshotOf (toggle)).count (toggle.findColour (VexaLookAndFeel::multiSelectIconColourId).getARGB()); };

    // None: the outline, no count; a click favourites all of them.
    select (plain);
    EXPECT_EQ (toggle.getState(), 0);
    EXPECT_FALSE (toggle.getHeart().getToggleState());
    EXPECT_EQ (toggle.getHeart().getTooltip(), "Mark samples as favorite");
    toggle.getHeart().triggerClick();
    flushMessages();
    // The model answers -1 when the whole set is favourite, not the size of the set; otherwise it
    // gives the number of favourites in it.
    EXPECT_EQ (favourites->countFavouritesIn (FileIdSet (plain)), -1);
    // The favourites table must hold as many rows as the model has ids, so the click was stored
    // and not just shown. Favourites that the library had before the click are part of both
    // numbers.
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM favourites WHERE file_id IN (SELECT file_id FROM favourites)"),
               std::to_string (favourites->getIds().size()));

    // All: ticked; with 1,100 favourites among 1,200 the heart says "1k+".
    EXPECT_EQ (toggle.getState(), MultiselectFavouriteButton::allFavourites);
    EXPECT_TRUE (toggle.getHeart().getToggleState());
    auto more = plain;
    // The favourite flag here is the generated one, so the 1,100 files just made favourites still
    // pass the test. Inserting them again does nothing in a set, and the walk goes on until 100
    // new ones have joined.
    for (const auto& f : generated->files)
        if ((int) more.size() < 1200 && f.status == GeneratedLibrary::localFile && ! f.favourite)
            more.insert (f.id);
    select (more);
    EXPECT_EQ (toggle.getState(), 1100);
    EXPECT_EQ (toggle.getHeart().getTooltip(), "Remove samples from favorites");
    EXPECT_GT (countInk(), 0u);

    // Some: a plain click unfavourites all, a Ctrl click favourites all.
    multi.favouriteClicked (true);
    flushMessages();
    EXPECT_EQ (toggle.getState(), MultiselectFavouriteButton::allFavourites);
    // The argument says whether Ctrl was held. The Ctrl click has just turned 1,100 of 1,200 into
    // all, and this plain click then takes the whole selection to none.
    multi.favouriteClicked (false);
    flushMessages();
    EXPECT_EQ (toggle.getState(), 0);
    EXPECT_EQ (favourites->countFavouritesIn (FileIdSet (more)), 0);
    EXPECT_EQ (countInk(), 0u);

    // A few: the number itself.
    favourites->add (*more.begin(), true);
    favourites->add (*std::next (more.begin()), true);
    flushMessages();
    EXPECT_EQ (toggle.getState(), 2);
}

TEST_F (MultiselectInEditor, TheTempoEditorLimitsTheTempoOfEverySelectedSampleAndRefusesNonsense)
{
    auto& row = view().getEditRow();
    const auto ids = localIds (3);
    select (ids);
    juce::uint32 outlineWhileOpen = 0;
    // Answers in place of the real menu, which would wait for a user. It runs while the button
    // counts as open, the one moment when the accent outline can be observed, so the colour is
    // kept for the check after the click.
    row.showMenu = [&] (juce::PopupMenu&, juce::Rectangle<int>)
    {
        outlineWhileOpen = row.getBpmButton().findColour (VexaLookAndFeel::buttonOutlineColourId).getARGB();
        return EditMenus::editBpmId;
    };

    // The order matters. Numbers above zero are limited to 2 to 20000, so "1" gives 2.0 and
    // "1e999", too large for a double, gives 20000.0. Zero, negative numbers, words and empty text
    // are refused instead of limited; they come after "120.5" so that the stored value must still
    // be 120.5.
    const std::pair<const char*, const char*> cases[] = {
        { "1", "2.0" }, { "2", "2.0" }, { "20000", "20000.0" }, { "20001", "20000.0" }, { "1e999", "20000.0" }, { "120.5", "120.5" }, { "0", "120.5" }, { "-5", "120.5" }, { "abc", "120.5" }, { "", "120.5" }
    };
    for (const auto& [typed, stored] : cases)
    {
        row.getBpmButton().triggerClick();
        flushMessages();
        EXPECT_EQ (outlineWhileOpen, EditButtons::accentColour);
        EXPECT_EQ (row.getBpmButton().findColour (VexaLookAndFeel::buttonOutlineColourId).getARGB(), EditButtons::outlineColour);
        // Choosing the edit item swaps the button for a text editor in its place, and committing
        // swaps them back, whether or not the typed text was accepted.
        ASSERT_TRUE (row.getBpmEditor().isVisible()) << typed;
        EXPECT_FALSE (row.getBpmButton().isVisible());
        row.getBpmEditor().getEditor().setText (typed, false);
        row.getBpmEditor().commitEdit();
        flushMessages();
        for (auto id : ids)
            EXPECT_EQ (tempoOf (id), stored) << typed;
        EXPECT_FALSE (row.getBpmEditor().isVisible());
        EXPECT_TRUE (row.getBpmButton().isVisible());
    }
}

TEST_F (MultiselectInEditor, RemovingATagFromTwoThousandFilesAsksFirstAndKeepsEveryCountTrue)
{
    auto& multi = view();
    const auto ids = localIds (2000);
    ASSERT_EQ (ids.size(), 2000u);
    select (ids);

    // The most carried standard tag of the selection, and its chip.
    juce::SharedResourcePointer<TagsModel> tags;
    TagNode::Ptr tag;
    int most = 0;
    // Takes the highest count among standard tags; counts whose id has no node in the tags model,
    // or a node of another type, are passed over. With equal counts the first one met stays, as
    // the comparison is strict.
    for (const auto& [tagId, count] : selection().getTagCounts())
        if (auto node = tags->getTagById (tagId); node != nullptr && node->getType() == TagNode::standardTag && count > most)
        {
            tag = node;
            most = count;
        }
    ASSERT_NE (tag, nullptr);
    // Model and database must agree before the removal; otherwise the later comparison with most
    // would prove nothing.
    ASSERT_EQ (filesWithTagAmong (tag->getId(), ids), most);
    TagButton* chip = nullptr;
    auto& row = multi.getTagRow();
    for (int i = 0; i < row.getNumChips(); ++i)
        if (row.getChip (i)->getTag() == tag)
            chip = row.getChip (i);
    ASSERT_NE (chip, nullptr);
    EXPECT_EQ (chip->getCount(), most);

    auto& confirmation = *actions().getMiniConfirmation();
    // The release is sent to the chip as if the mouse were over its cross, which asks for the
    // removal. Nothing is removed yet; that waits for the answer in the small confirmation.
    releaseMouseOver (*chip, chip->getCross(), { 2, 2 });
    flushMessages();
    ASSERT_TRUE (confirmation.isVisible());
    EXPECT_EQ (confirmation.getText(), "Remove tag from samples?");

    // No: nothing changes.
    confirmation.getNoButton().triggerClick();
    flushMessages();
    EXPECT_FALSE (confirmation.isVisible());
    EXPECT_EQ (filesWithTagAmong (tag->getId(), ids), most);

    // Yes: the tag goes from all 2,000 files; every count agrees with a recount.
    releaseMouseOver (*chip, chip->getCross(), { 2, 2 });
    flushMessages();
    confirmation.getYesButton().triggerClick();
    flushMessages();
    EXPECT_EQ (filesWithTagAmong (tag->getId(), ids), 0);
    EXPECT_EQ (selection().getTagCounts().count (tag->getId()), 0u);
    // A copy of the counts as the removal left them, taken before recountTags works them out
    // afresh. If the two differ, the update after the removal has drifted from the real numbers.
    const auto counted = selection().getTagCounts();
    selection().recountTags();
    EXPECT_EQ (selection().getTagCounts(), counted);
    // The database agrees: each tag's count over the selection's files.
    std::string list;
    for (auto id : ids)
        list += (list.empty() ? "" : ",") + std::to_string (id);
    std::map<int, int> stored;
    // Each row is one text such as "12 340", split at the space into tag 12 with 340 files. Tag
    // ids of zero or below are left out here and skipped again in the comparison.
    for (const auto& row : queryRows (getDatabaseFile(), "SELECT tag_id || ' ' || COUNT(*) FROM file_tags WHERE file_id IN (" + list
                                                             + ") AND tag_id > 0 GROUP BY tag_id"))
    {
        const auto pair = juce::StringArray::fromTokens (row, " ", "");
        stored[pair[0].getIntValue()] = pair[1].getIntValue();
    }
    for (const auto& [tagId, count] : counted)
    {
        if (tagId > 0)
        {
            // Indexing the map gives 0 for a tag without any rows, so a count that survives in the
            // model without files behind it fails here.
            EXPECT_EQ (stored[tagId], count) << tagId;
        }
    }
    for (int i = 0; i < row.getNumChips(); ++i)
        EXPECT_NE (row.getChip (i)->getTag(), tag);
}

TEST_F (MultiselectInEditor, FilesRemovedFromTheLibraryMeanwhileAreLeftAloneByTheEdits)
{
    // Half of the selection no longer exists in the library.
    auto ids = localIds (4);
    // Ids far above those of the generated library, so no row exists for them. The selection
    // accepts them all the same, and the title counts 4 + 4 = 8.
    const std::set<int> gone { 900001, 900002, 900003, 900004 };
    ids.insert (gone.begin(), gone.end());
    select (ids);
    EXPECT_EQ (view().getTitleLabel().getText(), "8 Files");
    auto& row = view().getEditRow();
    row.showMenu = [] (juce::PopupMenu&, juce::Rectangle<int>)
    { return EditMenus::editBpmId; };
    row.getBpmButton().triggerClick();
    flushMessages();
    row.getBpmEditor().getEditor().setText ("97", false);
    row.getBpmEditor().commitEdit();
    flushMessages();
    // Asking for four ids again gives the same four files, since the generated list has not
    // changed.
    for (auto id : localIds (4))
        EXPECT_EQ (tempoOf (id), "97.0");
    // An edit that inserted missing rows instead of updating existing ones would leave settings
    // behind for files that are not there.
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM sample_meta WHERE id > 900000"), "0");
    // The edit keeps the files that are still there; the title follows.
    EXPECT_EQ (view().getTitleLabel().getText(), juce::String (selection().getNumSelected()) + " Files");
}

TEST_F (MultiselectInEditor, TheTypeAndKeyMenusWriteEverySelectedSample)
{
    auto& row = view().getEditRow();
    // Loaded rows only, so a key reset reads each of their names again.
    std::set<int> ids;
    // Takes the first five files whose row the sample list has already loaded; for the others
    // getCachedItem returns null.
    for (auto id : localIds (1000))
        if (ids.size() < 5 && actions().getSampleList().getCachedItem (id) != nullptr)
            ids.insert (id);
    ASSERT_EQ (ids.size(), 5u);
    select (ids);

    int offered = -1;
    juce::Rectangle<int> shownAt;
    row.showMenu = [&] (juce::PopupMenu& menu, juce::Rectangle<int> area)
    {
        shownAt = area;
        // Searches the submenus too and answers with the wanted id only if the menu really offers
        // it and it is enabled. Otherwise the answer is 0, as for a dismissed menu, and the
        // database check that follows fails.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == offered && it.getItem().isEnabled)
                return offered;
        return 0;
    };

    struct Case
    {
        juce::TextButton& button;
        // The shift is the expected distance from the button's left edge on the screen to the area
        // the menu is attached to; it differs between the two buttons. The choice is the menu item
        // to answer with.
        int shift, choice;
        const char* column;
        const char* stored;
    };
    // The generated names carry no key: a reset leaves none.
    const Case cases[] = {
        { row.getTypeButton(), 3, EditMenus::loopId, "loop", "1" },
        { row.getTypeButton(), 3, EditMenus::oneShotId, "loop", "0" },
        { row.getKeyButton(), -6, EditMenus::keyBaseId + 11, "key", "11" },
        { row.getKeyButton(), -6, EditMenus::keyBaseId + SampleFile::lastKey, "key", "36" },
        { row.getKeyButton(), -6, EditMenus::keyBaseId, "key", "0" },
        { row.getKeyButton(), -6, EditMenus::keyBaseId + 7, "key", "7" },
        { row.getKeyButton(), -6, EditMenus::resetKeyId, "key", "0" },
    };
    // The cases build on each other. Key items write their distance from keyBaseId, so keyBaseId +
    // 11 stores 11, and the case before the reset stores 7 so that the reset's 0 is a visible
    // change.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        offered = c.choice;
        c.button.triggerClick();
        flushMessages();
        EXPECT_EQ (shownAt.getX(), c.button.getScreenX() + c.shift);
        for (auto id : ids)
        {
            EXPECT_EQ (storedFor ("sample_meta", c.column, id), c.stored) << id;
            // The loop flag is kept in the files table as well as in the settings, and a bulk edit
            // must keep the two copies equal.
            if (juce::String (c.column) == "loop")
            {
                EXPECT_EQ (storedFor ("files", c.column, id), c.stored) << id;
            }
        }
    }
}

TEST_F (MultiselectInEditor, SelectedFilesWhoseLibraryIsRemovedLeaveTheViewAndTheEdits)
{
    // Three selected files of each local library; then one library goes.
    std::set<int> kept, gone;
    // The reference picks one of the two sets, and a file is added while that set holds fewer than
    // three. Files of source 1 are the ones to keep; the assertion on six makes sure that both
    // sets were filled.
    for (const auto& f : generated->files)
        if (f.status == GeneratedLibrary::localFile && f.hasMeta)
            if (auto& into = f.sourceId == 1 ? kept : gone; into.size() < 3)
                into.insert (f.id);
    ASSERT_EQ (kept.size() + gone.size(), 6u);
    auto ids = kept;
    ids.insert (gone.begin(), gone.end());
    select (ids);
    EXPECT_EQ (view().getTitleLabel().getText(), "6 Files");

    auto& box = *dynamic_cast<Modals*> (editor->getServices().modals);
    actions().getLibraryActions().askRemoveLibrary (2);
    flushMessages();
    ASSERT_TRUE (box.isShowing());
    ASSERT_EQ (box.getTitleText(), LibraryActions::removeTitle);
    box.getOkButton().triggerClick();
    // The removal finishes some time after the click. Waiting for the source to be gone, the box
    // to be closed and the selection to be reduced to the kept ids avoids checking a half-finished
    // state.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return library->getSource (2) == nullptr && ! box.isShowing()
                                               && selection().getSelectedIds().toStdSet() == kept; }));
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM files WHERE id IN (" + idList (gone) + ")"), "0");

    // The view counts what is left, and so do the tag chips.
    EXPECT_TRUE (view().isVisible());
    EXPECT_EQ (view().getTitleLabel().getText(), "3 Files");
    const auto counted = selection().getTagCounts();
    selection().recountTags();
    EXPECT_EQ (selection().getTagCounts(), counted);

    // A bulk edit reaches the remaining files and writes nothing for the gone ones.
    auto& row = view().getEditRow();
    row.showMenu = [] (juce::PopupMenu&, juce::Rectangle<int>)
    { return EditMenus::doubleBpmId; };
    row.getBpmButton().triggerClick();
    flushMessages();
    for (const auto& f : generated->files)
    {
        // The expected value comes from the generated tempo, which the edit does not touch: 120.5
        // doubled is stored as "241.0".
        if (kept.count (f.id) != 0)
        {
            EXPECT_EQ (tempoOf (f.id), juce::String (f.tempo * 2.0, 1).toStdString()) << f.id;
        }
    }
    for (const auto* table : { "files", "sample_meta", "file_tags" })
        EXPECT_EQ (queryText (getDatabaseFile(), std::string ("SELECT count(*) FROM ") + table + " WHERE "
                                                     + (juce::String (table) == "file_tags" ? "file_id" : "id") + " IN ("
                                                     + idList (gone) + ")"),
                   "0")
            << table;
}

TEST_F (MultiselectInEditor, TheAddTagCommandActsOnlyWhileSamplesAreSelected)
{
    auto& multi = view();
    juce::ApplicationCommandInfo info (MultiselectView::addTagToSelectionCommand);
    multi.getCommandInfo (MultiselectView::addTagToSelectionCommand, info);
    EXPECT_EQ (info.shortName, "Add Tag to Selection");
    EXPECT_EQ (info.categoryName, "Tags");
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('T', juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0);
    // Returning false tells JUCE that the command was not handled here, so it can be offered to
    // the next target in the chain.
    EXPECT_FALSE (multi.perform (juce::ApplicationCommandTarget::InvocationInfo (MultiselectView::addTagToSelectionCommand)));
    // The chain goes on to the selected sample's panel.
    EXPECT_EQ (multi.getNextCommandTarget(), dynamic_cast<juce::ApplicationCommandTarget*> (&panel().getSampleView()));

    select (localIds (2));
    // A fresh info object, so the disabled flag from the first call cannot carry over into this
    // check.
    juce::ApplicationCommandInfo active (MultiselectView::addTagToSelectionCommand);
    multi.getCommandInfo (MultiselectView::addTagToSelectionCommand, active);
    EXPECT_TRUE ((active.flags & juce::ApplicationCommandInfo::isDisabled) == 0);
    EXPECT_TRUE (multi.perform (juce::ApplicationCommandTarget::InvocationInfo (MultiselectView::addTagToSelectionCommand)));
    flushMessages();
    if (auto* modals = editor->getServices().modals)
        modals->hide();
}

TEST_F (MultiselectInEditor, TheLastClickedSamplesNameOpensItsFullPathAfterNineTicksOfHovering)
{
    auto& multi = view();
    auto item = actions().getSampleList().getItem (0);
    actions().getSampleSelection().selectItem (item, true);
    // The order matters: clicking an item sets the sample path, and replacing the selection
    // afterwards must leave that path alone. The view then shows several files together with the
    // last clicked one.
    select (localIds (3));
    flushMessages();
    const auto path = actions().getModel().getSelectedSampleState()->samplePath.get();
    ASSERT_TRUE (path.isNotEmpty());
    EXPECT_EQ (multi.getPathLabel().getText(), juce::File (path).getFileName());
    EXPECT_TRUE (multi.getPreviewControls().isVisible());
    // Counts caption-coloured pixels in the small area where the caption is painted, since it is
    // drawn by the view and has no component to ask.
    const auto captionInk = [&]
    { return inkOf (snapshotOf (multi).getClippedImage ({ 94, 138, 40, 14 })).count (MultiselectView::captionColour); };
    EXPECT_GT (captionInk(), 0u);

    // Leaving before the ninth tick opens nothing; staying opens the full path.
    auto& label = multi.getPathLabel();
    const auto at = juce::Point<float> (2.0f, 2.0f);
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label,
                                  &label, now, at, now, 0, false);
    multi.mouseEnter (event);
    // The ticks are made by hand and no messages are delivered in between, so the view's real
    // timer cannot add any. Eight ticks are one too few; the one after leaving would be the ninth
    // if the count were not started again.
    for (int tick = 0; tick < 8; ++tick)
        multi.timerCallback();
    multi.mouseExit (event);
    multi.timerCallback();
    EXPECT_EQ (multi.getPathBubble(), nullptr);

    multi.mouseEnter (event);
    EXPECT_EQ (layout().helpParameter.get(), "Sample Name");
    for (int tick = 0; tick < MultiselectView::bubbleDelayTicks; ++tick)
        multi.timerCallback();
    ASSERT_NE (multi.getPathBubble(), nullptr);
    EXPECT_TRUE (multi.getPathBubble()->isOnDesktop());
    multi.mouseExit (event);
    EXPECT_EQ (multi.getPathBubble(), nullptr);

    // No last clicked sample: neither the preview nor the caption.
    actions().getModel().getSelectedSampleState()->samplePath = juce::String();
    // The synchronous message calls the listeners before it returns, so the view can be checked
    // without a flush.
    actions().getModel().getSelectedSampleState()->sendSynchronousChangeMessage();
    EXPECT_FALSE (multi.getPreviewControls().isVisible());
    EXPECT_EQ (captionInk(), 0u);
}

} // namespace vexa
