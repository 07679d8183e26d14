/*
 * Exercises the libraries page in a real editor over the fixture's three sources, and the saved
 * searches page that shares its side panel. Input arrives as simulated clicks or as direct changes
 * to the shared library state. Effects often come as posted messages or from background scans, so
 * tests flush the queue or run the loop until a condition holds. Outcomes are read from the rows,
 * the location filter, the sample table and the database file. Status lines and folder names have
 * tests of their own that need no editor.
 */
#include "ui/support/EditorFixture.h"

#include "controller/LibraryActions.h"
#include "controller/SearchActions.h"
#include "database/SavedSearchModel.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/SampleListModel.h"
#include "support/FixtureSource.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"
#include "ui/kit/XButton.h"
#include "ui/kit/FloatingWindowOverlay.h"
#include "ui/kit/Modals.h"
#include "ui/kit/MiniConfirmation.h"
#include "ui/sidepanel/LeftPanelView.h"
#include "ui/sidepanel/LocationsView.h"
#include "ui/sidepanel/SavedSearchView.h"
#include "ui/support/MouseEvents.h"

namespace vexa
{
namespace
{
    // The process's library-operation flag, taken by the test as soon as it is free.
    struct OperationHold
    {
        // wanted says whether a queued try may still take the flag, held whether the flag is ours
        // to give back.
        bool wanted = true, held = false;

        void letGo()
        {
            // Cleared before the release, so that a try still in the queue does not take the flag
            // again.
            wanted = false;
            // The exchange makes a second call harmless: held is already false, and a flag owned
            // by someone else is not released.
            if (std::exchange (held, false))
                juce::SharedResourcePointer<LibraryState>()->releaseLibraryOperation();
        }
    };

    // Tries at once, then again at each next message: a try is always queued
    // ahead of whatever is posted after the holder let go.
    void takeWhenFree (std::shared_ptr<OperationHold> hold)
    {
        // Ends the chain of tries once the flag is held or no longer wanted. Until then each
        // failed try posts the next, and the shared pointer in the message keeps the hold alive.
        if (! hold->wanted || hold->held)
            return;
        if (juce::SharedResourcePointer<LibraryState>()->tryAcquireLibraryOperation())
            hold->held = true;
        else
            juce::MessageManager::callAsync ([hold]
                                             { takeWhenFree (hold); });
    }

    struct LibrariesPage : test::EditorFixture
    {
        // The page shows libraries as they are: present, with their folders.
        LibrariesPage() { keepLibrariesMissing = false; }

        void SetUp() override
        {
            test::EditorFixture::SetUp();
            // The folders must be on disk before the editor opens, because this fixture lets
            // libraries be judged by whether they are present.
            generated->createFolders();
            openEditor();
            // The page is switched through the layout value, and the flush lets the panel follow
            // before a test asks for it.
            layout().leftPanelContent = "LocationsView";
            test::flushMessages();
        }

        // Throws when no side panel is found, since a reference cannot stand for a missing one;
        // the test then fails with a reason.
        LeftPanelContentSelector& pages()
        {
            for (auto* child : editor->getChildren())
                if (auto* panel = dynamic_cast<LeftPanelView*> (child))
                    return panel->getContent();
            throw std::runtime_error ("no side panel");
        }

        LocationsView& page() { return *dynamic_cast<LocationsView*> (pages().getPage ("LocationsView")); }
        const auto& rows() { return page().getList()->getRows(); }

        std::vector<juce::String> rowNames()
        {
            std::vector<juce::String> names;
            for (auto& row : rows())
                names.push_back (row->nameLabel.getText());
            return names;
        }

        // Finds a row by the name it shows. A rebuild of the list may replace rows, so tests look
        // a row up again after libraries or their order change.
        LocationItemView& rowNamed (const juce::String& name)
        {
            for (auto& row : rows())
                if (row->nameLabel.getText() == name)
                    return *row;
            throw std::runtime_error ("no row " + name.toStdString());
        }

        LocationFilterState& filter() { return *actions().getModel().getLocationFilterState(); }

        // A folder of real WAV files, each of its own length (no duplicates), below the fixture folder.
        juce::File writeFolder (const juce::String& name, const juce::StringArray& relativePaths)
        {
            const auto root = folder.get().getChildFile (name);
            int length = 2000;
            // The length grows before each write: the first file gets 2100, the second 2200, and
            // so on, so no two files are equal.
            for (const auto& path : relativePaths)
                EXPECT_TRUE (test::writeWav (root.getChildFile (path), length += 100)) << path;
            return root;
        }

        // The folder chooser answers with the folder, noting whether it offered several at once.
        void answerChooserWith (const juce::File& chosen)
        {
            editor->getLibraryDialogs().setChooser ([this, chosen] (const juce::String&, const juce::File&, bool several)
                                                    {
                // The click has been read: the rest of the add runs without Shift.
                juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
                chooserOfferedSeveral.push_back (several);
                return juce::Array<juce::File> { chosen }; });
        }

        // Clicks the page's ADD LIBRARY button, Shift held or not as the click is made.
        void clickAddLibrary (bool shift)
        {
            // The modifiers are global and triggerClick only posts the click, so they must stay
            // set until the flush has delivered it. They are reset afterwards, or later clicks
            // would still count as Shift clicks.
            juce::ModifierKeys::currentModifiers = shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier)
                                                         : juce::ModifierKeys();
            page().addLibraryButton.triggerClick();
            test::flushMessages();
            juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        }

        // How many rows of each library the sample table shows.
        std::map<int, int> shownRowsPerLibrary()
        {
            std::map<int, int> counts;
            auto& table = dynamic_cast<RightPanelView*> (childNamed ("RightPanelView"))->getTable();
            // The row count comes from the table's model, the items from the sample list, matched
            // by position. A library without rows has no entry at all, so an expected map must
            // leave it out rather than give it 0.
            for (int row = 0; row < table.getModel()->getNumRows(); ++row)
                ++counts[actions().getSampleList().getItem (row)->getSourceId()];
            return counts;
        }

        // The table may refill later than the click that changes the filter, so this runs the loop
        // until the counts match and returns false if they never do in the time allowed.
        bool tableShows (const std::map<int, int>& expected)
        {
            return test::runMessageLoopUntil ([&]
                                              { return shownRowsPerLibrary() == expected; });
        }

        std::vector<bool> chooserOfferedSeveral;
    };
} // namespace

TEST_F (LibrariesPage, ListsEverySearchableSourceAndSumsTheAnalysisOverAllSources)
{
    EXPECT_EQ (page().header.getTitle(), "LIBRARIES");
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "Drums", "Pack", "Synths" }));
    EXPECT_TRUE (page().refreshButton.isVisible());
    EXPECT_FALSE (page().noLocalLibsMessage.isVisible());

    // 123 of 456 over every source, the pack included.
    const int counts[][2] = { { 100, 23 }, { 356, 100 }, { 0, 0 } };
    // The pairs are file count and analysed count. The sums are 100 + 356 = 456 and 23 + 100 =
    // 123, and 123 / 456 is 26.97%, shown as 27.0%.
    int i = 0;
    for (auto& source : library->getSources())
    {
        source->setFileCount (counts[i][0]);
        source->setAnalysedCount (counts[i][1]);
        ++i;
    }
    // One message after all counts are set, so the page sums a finished set of numbers.
    library->sendChangeMessage();
    test::flushMessages();
    EXPECT_TRUE (page().statusLabel.isVisible());
    EXPECT_EQ (page().statusLabel.getText(), "27.0% Analyzed");
    EXPECT_TRUE (page().allLibrariesLabel.isVisible());

    // With every file analysed there is no progress to report, so the percentage and its caption
    // must both go.
    for (auto& source : library->getSources())
        source->setAnalysedCount (source->getFileCount());
    library->sendChangeMessage();
    test::flushMessages();
    EXPECT_FALSE (page().statusLabel.isVisible());
    EXPECT_FALSE (page().allLibrariesLabel.isVisible());

    // 45.26% is rounded to one decimal, 45.3. No files at all gives an empty text instead of a
    // division by zero.
    EXPECT_EQ (LocationsView::analysisText (4526, 10000), "45.3% Analyzed");
    EXPECT_EQ (LocationsView::analysisText (0, 0), "");
}

TEST_F (LibrariesPage, TheChooserFlipsTheOrderAndItsChevronOffersOnlyNameAndDateAdded)
{
    auto& choice = page().orderChoice;
    EXPECT_EQ (choice.getText(), "Name (ASC)");

    // A click near the left edge is on the text and flips the direction; the chevron at the right
    // edge, clicked further down, opens the menu instead.
    test::releaseMouse (choice, { 2, 5 });
    test::flushMessages();
    EXPECT_EQ (choice.getText(), "Name (DESC)");
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "Synths", "Pack", "Drums" }));

    juce::StringArray offered;
    // Takes the place of the real popup: it notes the entries offered and answers at once as if
    // the date entry had been picked.
    choice.showMenu = [&] (juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            offered.add (it.getItem().text);
        return LibraryOrderChoice::dateItemId;
    };
    test::releaseMouse (choice, { choice.getWidth() - 3, 5 });
    test::flushMessages();
    EXPECT_EQ (offered, juce::StringArray ("Name", "Date added"));
    // Picking another key keeps the direction, which was already descending.
    EXPECT_EQ (choice.getText(), "Date added (DESC)");
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "Pack", "Synths", "Drums" }));
    // The control is as wide as its text, rounded up, plus 20 pixels, so it must be resized
    // whenever the text changes.
    EXPECT_EQ (choice.getWidth(), (int) std::ceil (choice.font.getStringWidthFloat (choice.getText())) + 20);
}

TEST_F (LibrariesPage, AKeepMissingLibraryTurnsTheTitleRedAndMovesTheListDown)
{
    // Taken before the status changes, as the list's move is measured against it.
    const auto chooserY = page().orderChoice.getY();
    const auto drums = library->getSource (1);
    // The flag is added to the present status, so the other bits stay as they were.
    library->setSourceStatus (1, drums->getStatus() | SourceStatus::KeepMissing, true);
    test::flushMessages();

    EXPECT_TRUE (page().missingLabel.isVisible());
    EXPECT_TRUE (page().warningIcon->isVisible());
    // Beside the title, apart from its last letter.
    const auto icon = page().warningIcon->getBoundsInParent();
    // The icon has to fit between the end of the title, with a gap of at least 4 pixels, and x =
    // 120.
    EXPECT_GE (icon.getX(), page().header.getTitleRight() + 4);
    EXPECT_GE (icon.getY(), 12);
    EXPECT_LE (icon.getRight(), 120);
    EXPECT_EQ (page().header.getTitleColour(), juce::Colour (LocationsView::red));
    EXPECT_EQ (page().orderChoice.getY(), chooserY + 45);

    auto& row = rowNamed ("Drums");
    EXPECT_EQ (row.getNameColour(), juce::Colour (LocationItemView::red));
    EXPECT_FALSE (row.showButton.isEnabled());
    EXPECT_EQ (row.getInfoNormalColour(), juce::Colour (LocationItemView::red));

    // A left click on a missing library does nothing.
    const auto before = filter().getIncludedSourceIds();
    // This point lies on the name, right of the arrow zone, where a click on a present library
    // would include it alone.
    test::releaseMouse (row, { 100, 15 });
    test::flushMessages();
    EXPECT_EQ (filter().getIncludedSourceIds(), before);
}

TEST_F (LibrariesPage, TheRowsRemoveCrossIsTheSharedCross)
{
    auto& row = rowNamed ("Drums");
    XButton& cross = row.removeButton;
    EXPECT_EQ (cross.getTooltip(), "Remove this library location\n(does not delete samples)");
    EXPECT_EQ (cross.getBounds(), juce::Rectangle<int> (268, 10, 12, 12));
    EXPECT_EQ (cross.getHoverColour(), juce::Colour (0xffcccccc));

    // A white cross: ink where its strokes meet, none between its arms.
    const auto image = cross.createComponentSnapshot (cross.getLocalBounds(), true, 1.0f);
    // The snapshot is taken at scale 1, so its pixels match the 12 by 12 component: (6, 6) is
    // where the strokes cross, (6, 1) the gap between the upper arms. The colour is compared with
    // full alpha, so soft edges do not matter.
    EXPECT_GT (image.getPixelAt (6, 6).getAlpha(), 0x80);
    EXPECT_EQ (image.getPixelAt (6, 6).withAlpha ((juce::uint8) 0xff), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (6, 1).getAlpha(), 0);

    // A click asks before removing.
    cross.triggerClick();
    test::flushMessages();
    auto* modals = dynamic_cast<Modals*> (editor->getServices().modals);
    ASSERT_NE (modals, nullptr);
    EXPECT_TRUE (modals->isShowing());
    // The click only puts up the question. Hiding the box afterwards gives no answer, so the
    // library is still there at the end.
    EXPECT_EQ (modals->getTitleText(), LibraryActions::removeTitle);
    EXPECT_NE (library->getSource (1), nullptr) << "nothing goes before the answer";
    modals->hide();
}

TEST_F (LibrariesPage, TheEyeExcludesAClickIncludesAloneAndTheLastLibraryStays)
{
    const auto included = [this]
    { return filter().getIncludedSourceIds().size(); };
    // All three sources start included: Drums has id 1, Synths 2 and Pack 3.
    const auto all = included();
    ASSERT_EQ (all, 3u);

    rowNamed ("Drums").showButton.triggerClick();
    test::flushMessages();
    EXPECT_FALSE (filter().isLibraryIncluded (1));
    EXPECT_FALSE (rowNamed ("Drums").showButton.getToggleState());

    // Synths and Pack are still included at this point; a click on the name narrows that to Synths
    // alone.
    test::releaseMouse (rowNamed ("Synths"), { 100, 15 });
    test::flushMessages();
    EXPECT_EQ (filter().getIncludedSourceIds(), std::vector<int> { 2 });
    EXPECT_EQ (rowNamed ("Synths").getNameColour(), juce::Colour (LocationItemView::blue));

    // Excluding Synths would leave nothing included, so the request is ignored and the list stays
    // { 2 }.
    rowNamed ("Synths").showButton.triggerClick();
    test::flushMessages();
    EXPECT_EQ (filter().getIncludedSourceIds(), std::vector<int> { 2 }) << "the last included library stays";
}

TEST_F (LibrariesPage, ARenameIsTrimmedAndABlankOneIsRefused)
{
    auto& row = rowNamed ("Drums");
    const struct
    {
        // The cases build on one another: the blank name must leave the "Beats" stored by the
        // first case. The last name, 500 characters long, is cut to the maximum.
        juce::String typed, stored;
    } cases[] = {
        { "  Beats  ", "Beats" },
        { "   ", "Beats" },
        { juce::String::repeatedString ("x", 500), juce::String::repeatedString ("x", LibraryActions::maxSourceNameLength) },
    };
    for (const auto& c : cases)
    {
        // The synchronous notification makes the label's change handlers run within the call, as
        // they do after an edit by hand.
        row.nameLabel.setText (c.typed, juce::sendNotificationSync);
        test::flushMessages();
        EXPECT_EQ (library->getSource (1)->getName(), c.stored);
        // Opens the database file separately for each case, so the name must really have been
        // stored and not just changed in memory.
        auto db = test::openDirectly (getDatabaseFile());
        EXPECT_EQ (juce::String (db.execAndGet ("SELECT name FROM filesources WHERE id = 1").getString()), c.stored);
        // The label must show the stored name, not the text that was typed.
        EXPECT_EQ (row.nameLabel.getText(), c.stored);
    }
}

TEST_F (LibrariesPage, TheOverlayOpensInTheFloatingLayerAndAClickOutsideClosesIt)
{
    auto& drums = rowNamed ("Drums");
    drums.infoButton.triggerClick();
    test::flushMessages();

    auto& overlay = page().getList()->getInfoOverlay();
    auto* layer = actions().getFloatingWindowOverlay();
    ASSERT_NE (layer, nullptr);
    // While open, the overlay is a child of the floating layer, not of the list that hands it out.
    // Having no parent is how these tests tell that it is closed.
    EXPECT_EQ (overlay.getParentComponent(), layer);
    EXPECT_EQ (overlay.getSource()->getId(), 1);
    EXPECT_EQ (drums.getInfoNormalColour(), juce::Colour (LocationItemView::blue));

    // The corner of the layer lies outside the overlay, so this counts as a click elsewhere.
    test::releaseMouse (*layer, { 1, 1 });
    test::flushMessages();
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
    EXPECT_EQ (drums.getInfoNormalColour(), juce::Colours::white);

    rowNamed ("Synths").infoButton.triggerClick();
    test::flushMessages();
    // The list has one overlay for its rows: the same object now shows source 2.
    EXPECT_EQ (overlay.getSource()->getId(), 2);
    EXPECT_EQ (rowNamed ("Synths").getInfoNormalColour(), juce::Colour (LocationItemView::blue));
}

TEST_F (LibrariesPage, AddLibraryScansTheChosenFolderAndWithShiftEachSubFolderBecomesALibrary)
{
    // Without Shift the folder becomes one library with all four files. With Shift, One gets two
    // files and Two gets one, while loose.wav lies in no sub-folder and so ends up in no library.
    const auto chosen = writeFolder ("Adds", { "loose.wav", "One/kick.wav", "One/snare.wav", "Two/pad.wav" });
    const struct
    {
        bool shift;
        std::vector<juce::String> rows;
        std::vector<std::string> stored; // name|files of each new library
    } cases[] = {
        { false, { "Adds", "Drums", "Pack", "Synths" }, { "Adds|4" } },
        { true, { "Drums", "One", "Pack", "Synths", "Two" }, { "One|2", "Two|1" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shift ? "Shift" : "no Shift");
        if (c.shift)
        {
            // Starts over with a fresh fixture, so that the Adds library of the first case is
            // gone. The recorded chooser calls belong to the same object and must be emptied by
            // hand. The framework's own TearDown later matches this SetUp.
            TearDown();
            chooserOfferedSeveral.clear();
            SetUp();
        }
        answerChooserWith (chosen);
        clickAddLibrary (c.shift);

        // Several folders at once without Shift; one parent folder with it.
        EXPECT_EQ (chooserOfferedSeveral, std::vector<bool> { ! c.shift });
        // The scan goes on after the click, so the rows are awaited rather than read at once.
        EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                                { return rowNames() == c.rows; }))
            << rowNames().size() << " rows";
        // The fixture's own sources have the ids 1 to 3, so anything above is new. The inner join
        // would leave out a library without files.
        const auto stored = test::queryRows (getDatabaseFile(),
                                             "SELECT s.name, count(f.id) FROM filesources s JOIN files f ON f.source_id = s.id "
                                             "WHERE s.id > 3 GROUP BY s.id ORDER BY s.name");
        EXPECT_EQ (stored, c.stored);
    }
}

TEST_F (LibrariesPage, TheOverlayFollowsARealScanAndAnalysisToUpToDate)
{
    const auto chosen = writeFolder ("Scanned", { "a.wav", "b.wav", "c.wav", "Sub/d.wav", "Sub/e.wav", "Sub/f.wav" });
    auto& overlay = page().getList()->getInfoOverlay();

    // Analysis waits while a library operation is held, so the "Analysing" line must show: the
    // flag is taken the moment the scan lets it go, ahead of the news of the added library.
    const auto hold = std::make_shared<OperationHold>();
    auto added = library->getSourceActionObservable().subscribe ([hold] (const SourceActionDetails& details)
                                                                 {
        if (details.action == SourceActionDetails::Added)
            takeWhenFree (hold); });

    // Watches on the message loop, which runs inside the scan's modal wait too:
    // opens the new library's overlay as soon as its row shows, and notes each line it shows.
    juce::StringArray lines;
    test::CallbackTimer watcher;
    // The callback uses the locals here by reference, so the timer is stopped before the test
    // ends.
    watcher.onTick = [&]
    {
        const auto source = library->findSourceByRoot (chosen);
        // The source does not exist until the add has begun, so early ticks have nothing to do.
        if (source == nullptr)
            return;
        // Runs again on each tick until the overlay is open on the new source, because the row may
        // appear later than the source.
        if (overlay.getParentComponent() == nullptr || overlay.getSource() != source)
        {
            for (auto& row : rows())
                if (row->nameLabel.getText() == "Scanned")
                    row->infoButton.onClick();
            return;
        }
        const auto line = InfoOverlay::statusLineFor (*source).text;
        // Only a changed line is added, so the array holds the sequence of states and not one
        // entry per tick.
        if (lines.isEmpty() || lines[lines.size() - 1] != line)
            lines.add (line);
    };
    watcher.startTimer (5);

    answerChooserWith (chosen);
    // The watcher has to be running already, because the scan may begin and even wait within this
    // call.
    clickAddLibrary (false);
    // An index outside a StringArray gives an empty string, so this may be asked before a line has
    // been noted.
    const auto last = [&]
    { return lines[lines.size() - 1]; };
    // Both conditions are needed: the flag must be held by the test, and the overlay must already
    // have moved on from tagging to analysing.
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return hold->held && last().startsWith ("Analysing - "); }))
        << lines.joinIntoString (", ");
    EXPECT_EQ (last(), "Analysing - 0.0%") << "nothing is analysed while analysis waits";

    hold->letGo();
    EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                            { return last() == "Up to date"; }))
        << lines.joinIntoString (", ");
    watcher.stopTimer();
    // Ends the watch on added libraries before the locals go.
    added.unsubscribe();

    // Tagging (if seen: it may be over in a moment), then analysing, then up to date; nothing else, never back.
    int stage = 0;
    for (const auto& line : lines)
    {
        // Tagging is 0, analysing 1, up to date 2, and any other line -1. The stage only rises, so
        // an unknown line fails at once, and a tagging line after an analysing one fails as 0
        // against 1.
        const auto lineStage = line.startsWith ("Tagging - ") ? 0 : (line.startsWith ("Analysing - ") ? 1 : (line == "Up to date" ? 2 : -1));
        EXPECT_GE (lineStage, stage) << line << " in " << lines.joinIntoString (", ");
        stage = std::max (stage, lineStage);
    }
    // All six files count, those in the sub-folder included.
    EXPECT_EQ (library->findSourceByRoot (chosen)->getAnalysedCount(), 6);
}

TEST_F (LibrariesPage, TheEyeAndItsCtrlClickChangeWhatTheTableShows)
{
    // The counts at the start are the reference, so the test does not depend on how many samples
    // the fixture puts in each library.
    const auto all = shownRowsPerLibrary();
    ASSERT_EQ (all.size(), 3u);

    // No flush is needed here: the check that follows runs the message loop itself.
    rowNamed ("Drums").showButton.triggerClick();
    EXPECT_TRUE (tableShows ({ { 2, all.at (2) }, { 3, all.at (3) } })) << "Drums left out";

    // Ctrl: this one alone.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    rowNamed ("Synths").showButton.triggerClick();
    test::flushMessages();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    EXPECT_TRUE (tableShows ({ { 2, all.at (2) } })) << "Synths alone";

    // Without Ctrl the eye of an excluded library adds it to those included, so Drums joins Synths
    // while Pack stays out.
    rowNamed ("Drums").showButton.triggerClick();
    EXPECT_TRUE (tableShows ({ { 1, all.at (1) }, { 2, all.at (2) } })) << "Drums back";
}

TEST_F (LibrariesPage, AClickOnTheOnlyLibraryBesideAPackNotYetFetchedForcesTheFilterOntoIt)
{
    // Synths goes and the pack's contents are not known yet: Drums is the only library listed.
    library->removeSource (2);
    library->setSourceStatus (3, SourceStatus::StorePack | SourceStatus::UpToDate, true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return rowNames() == std::vector<juce::String> { "Drums" }; }));
    // Kept for comparison: with a single library listed, the click must leave these ids as they
    // are and be visible only through the forced filter.
    const auto included = filter().getIncludedSourceIds();
    ASSERT_FALSE (filter().isForceFilterActive());

    test::releaseMouse (rowNamed ("Drums"), { 100, 15 });
    test::flushMessages();
    EXPECT_TRUE (filter().isForceFilterActive());
    EXPECT_EQ (filter().getIncludedSourceIds(), included) << "nothing is included or excluded";
    EXPECT_EQ (rowNamed ("Drums").getNameColour(), juce::Colour (LocationItemView::blue));
}

TEST (InfoOverlayStatus, EachStatusHasItsLineColourAndTooltip)
{
    const struct
    {
        // Counts passed to the source: 40 tagged of 100 gives 40%, and 3 analysed of 8 gives
        // 37.5%. With no files at all the percentage is a plain 0 rather than a division by zero.
        int status, files, tagged, analysed;
        const char* line;
        juce::uint32 colour;
        const char* tooltip;
    } cases[] = {
        { SourceStatus::NeedsRefresh, 10, 0, 0, "Needs Refresh", 0xffff4203, "" },
        { SourceStatus::KeepMissing, 10, 0, 0, "Missing", 0xffff4203, "" },
        { SourceStatus::Tagging, 100, 40, 0, "Tagging - 40% *Paused*", 0xff014bff, "" },
        { SourceStatus::Scanning, 0, 0, 0, "Tagging - 0% *Paused*", 0xff014bff, "" },
        { SourceStatus::Analysing, 0, 0, 0, "Analysing - 0%", 0xff014bff, "Analysed - 0 samples" },
        { SourceStatus::Analysing, 8, 8, 3, "Analysing - 37.5%", 0xff014bff, "Analysed - 3 / 8 samples" },
        { SourceStatus::UpToDate, 8, 8, 8, "Up to date", 0xff23bf00, "" },
    };
    for (const auto& c : cases)
    {
        const FileSource source (9, juce::File::getCurrentWorkingDirectory(), 0, "S", 1, c.status, c.files, c.tagged,
                                 c.analysed, 0);
        const auto line = InfoOverlay::statusLineFor (source);
        EXPECT_EQ (line.text, c.line);
        EXPECT_EQ (line.colour, juce::Colour (c.colour)) << c.line;
        EXPECT_EQ (line.tooltip, c.tooltip) << c.line;
    }
}

TEST_F (LibrariesPage, OpeningALibrarysTreeGrowsItsRowPushesTheNextAndSelectingAFolderColoursIt)
{
    auto& drums = rowNamed ("Drums");
    // Taken while Drums is closed, to measure how far the next row is pushed down.
    const auto nextY = rowNamed ("Pack").getY();
    test::releaseMouse (drums, { 10, 15 }); // the arrow zone
    test::flushMessages();

    auto* tree = drums.getFolderView();
    ASSERT_NE (tree, nullptr);
    ASSERT_EQ (tree->getChildViews().size(), 2u);
    // The row itself is 30 high, and each of the two folders in it adds one line. The next row
    // must move by the same amount.
    EXPECT_EQ (drums.getHeight(), 30 + 2 * FolderView::lineHeight);
    EXPECT_EQ (rowNamed ("Pack").getY(), nextY + 2 * FolderView::lineHeight);

    auto& kicks = *tree->getChildViews().front();
    EXPECT_EQ (kicks.getNameLabel().getText(), "Kicks");
    EXPECT_EQ (kicks.getIndent(), 26);

    test::releaseMouse (kicks, { 10, 10 }); // the arrow opens it
    test::flushMessages();
    ASSERT_EQ (kicks.getChildViews().size(), 1u);
    auto& deep = *kicks.getChildViews().front();
    // One level deeper adds 17 pixels of indent, 26 to 43, and the label begins 2 pixels after it.
    EXPECT_EQ (deep.getIndent(), 43);
    EXPECT_EQ (deep.getNameLabel().getX(), 45);

    test::releaseMouse (kicks, { 100, 10 }); // the name filters
    test::flushMessages();
    EXPECT_TRUE (kicks.isSelected());
    EXPECT_EQ (kicks.getNameLabel().findColour (juce::Label::textColourId), juce::Colour (FolderView::blue));
    // A folder below the selected one counts as inside the selection and turns white, not blue.
    // Its sibling Snares is neither selected nor inside, so it must have another colour.
    EXPECT_TRUE (deep.isInsideSelection());
    EXPECT_EQ (deep.getNameLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    auto& snares = *tree->getChildViews().back();
    EXPECT_FALSE (snares.isInsideSelection());
    EXPECT_NE (snares.getNameLabel().findColour (juce::Label::textColourId), juce::Colours::white);

    // A second click on the arrow zone takes the folder view away again, so the folder references
    // taken above are not used past this point.
    test::releaseMouse (drums, { 10, 15 });
    test::flushMessages();
    EXPECT_EQ (drums.getFolderView(), nullptr);
    EXPECT_EQ (drums.getHeight(), 30);
}

TEST (FolderNames, ALineShowsTheLastComponentOfItsPath)
{
    const auto sep = juce::File::getSeparatorString();
    EXPECT_EQ (FolderView::displayName ("Kicks"), "Kicks");
    EXPECT_EQ (FolderView::displayName (sep + "a" + sep + "b"), "b");
    // Backslashes divide a path here whatever the platform's own separator is.
    EXPECT_EQ (FolderView::displayName ("C:\\Samples\\Snares"), "Snares");
    // A separator at the end must not yield an empty name.
    EXPECT_EQ (FolderView::displayName (sep + "a" + sep + "b" + sep), "b");
    const juce::String emoji (juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81 \xd7\xa9\xd7\x9c"));
    // Characters that take several bytes in UTF-8 must come through the cut whole.
    EXPECT_EQ (FolderView::displayName (sep + "x" + sep + emoji), emoji);
}

TEST_F (LibrariesPage, ASourceAddedInTheBackgroundGetsItsRowAndAStatusChangeRebuildsNone)
{
    // Only the address is kept: finding the same object in front after a status change shows that
    // the rows were updated and not built anew.
    const auto* first = rows().front().get();
    library->setSourceStatus (2, SourceStatus::Analysing, true);
    test::flushMessages();
    EXPECT_EQ (rows().front().get(), first);

    const auto extra = folder.get().getChildFile ("Extra");
    extra.createDirectory();
    library->addSource (40, extra, -1, "Extra", FileSourceInfo {}, true);
    test::flushMessages();
    // The new row takes its place by name, between Drums and Pack, instead of going to the end.
    EXPECT_EQ (rowNames(), (std::vector<juce::String> { "Drums", "Extra", "Pack", "Synths" }));
    library->removeSource (40);
    test::flushMessages();
    EXPECT_EQ (rows().size(), 3u);
}

TEST_F (LibrariesPage, APostedRebuildAfterThePageWentDoesNothing)
{
    const auto extra = folder.get().getChildFile ("Extra");
    extra.createDirectory();
    library->addSource (41, extra, -1, "Extra", FileSourceInfo {}, true);
    // Closing must come before the flush, otherwise the rebuild would run while the page still
    // exists.
    closeEditor(); // the posted rebuild is still queued
    test::flushMessages();
    // The library outlives the editor, so the source is taken out again, and that news too must be
    // delivered with no page to receive it. Reaching the end is what counts as success.
    library->removeSource (41);
    test::flushMessages();
    SUCCEED();
}

TEST_F (LibrariesPage, SavedSearchesNewRenameReplaceAndDelete)
{
    layout().leftPanelContent = "SavedSearchView";
    test::flushMessages();
    auto& view = *dynamic_cast<SavedSearchView*> (pages().getPage ("SavedSearchView"));
    juce::SharedResourcePointer<SavedSearchModel> saved;
    // The model is shared across the process and may already hold searches, so the counts below
    // are relative to this one.
    const auto before = saved->getNumSearches();

    // An empty search cannot be saved: the button comes on only once there is some search text.
    EXPECT_FALSE (view.newButton.isEnabled());
    actions().getSearchActions().setSearchText ("kick");
    test::flushMessages();
    ASSERT_TRUE (view.newButton.isEnabled());

    view.newButton.triggerClick();
    test::flushMessages();
    ASSERT_EQ (saved->getNumSearches(), before + 1);
    const auto last = saved->getNumSearches() - 1;
    // A new search goes to the end under a default name, is selected, and has its name open for
    // editing straight away.
    EXPECT_EQ (saved->getSearch (last).name, SavedSearchView::newSearchName);
    EXPECT_EQ (view.list.getSelectedRow(), last);
    EXPECT_EQ (view.listModel.editingRow, last);

    // Stands in for finishing the edit in the row. It stores the name and ends editing, which is
    // what the row number -1 means.
    view.listModel.storeEditedName ("Kicks only");
    test::flushMessages();
    EXPECT_EQ (saved->getSearch (last).name, "Kicks only");
    EXPECT_EQ (view.listModel.editingRow, -1);

    // Replace and Delete act on the selected row, so the selection is made sure of before they are
    // used.
    view.list.selectRow (last);
    test::flushMessages();
    EXPECT_TRUE (view.replaceButton.isEnabled());
    EXPECT_TRUE (view.deleteButton.isEnabled());

    auto* confirm = actions().getMiniConfirmation();
    ASSERT_NE (confirm, nullptr);
    actions().getSearchActions().setSearchText ("snare");
    test::flushMessages();
    view.replaceButton.triggerClick();
    test::flushMessages();
    // Replace and Delete both wait for the same confirmation component, so nothing changes until
    // Yes is clicked.
    confirm->getYesButton().triggerClick();
    test::flushMessages();
    // Replacing stores the current search text under the old entry, so the position and the name
    // given by hand remain.
    EXPECT_TRUE (saved->getSearch (last).searchStateXml.contains ("snare"));
    EXPECT_EQ (saved->getSearch (last).name, "Kicks only");

    view.deleteButton.triggerClick();
    test::flushMessages();
    confirm->getYesButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (saved->getNumSearches(), before);
    // After the deletion no row is selected, so Delete has nothing to act on and goes off again.
    EXPECT_EQ (view.list.getSelectedRow(), -1);
    EXPECT_FALSE (view.deleteButton.isEnabled());
}

} // namespace vexa
