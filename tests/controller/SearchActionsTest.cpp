/*
 * Runs the search actions against a generated library in a real database and compares the list
 * with a result worked out separately, without SQL. An action changes the filter, selection or
 * layout state, the search reruns from that state, and expected() evaluates the same query over
 * the generated files. Because expected() reads the state at the moment it is called, a test that
 * needs an earlier result has to keep a copy before it acts. Some tests also read the database
 * file directly, or hold an answer back, to check what the list alone cannot show.
 */
#include "controller/SeededInstance.h"
#include "database/LocalSearchService.h"
#include "database/SavedSearchModel.h"
#include "database/SearchIndex.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "state/SearchFilterState.h"
#include "state/SourceStatus.h"

#include <functional>

namespace vexa
{
namespace
{
    // A started instance with its data loaded and no library busy, so the
    // list shows the stored order.
    struct SearchActionsTest : test::SeededInstance
    {
        void SetUp() override
        {
            SeededInstance::SetUp();
            // A failed ASSERT in the base SetUp leaves only that function, so without this check
            // the lines below would go on with a null processor.
            ASSERT_NE (processor, nullptr);
            actions().loadData();
            // Analysis is stopped before the statuses are set, so that UpToDate is the last status
            // written here for each source.
            actions().stopAnalysis();

            for (const auto& source : library->getSources())
                library->setSourceStatus (source->getId(), SourceStatus::UpToDate, false);
        }

        SearchActions& search() { return actions().getSearchActions(); }
        SearchFilterState& filter() { return *model().getSearchFilterState(); }

        // Compares the full row count but only the first 60 ids, which is enough to show a wrong
        // order without fetching each row. Call it after the action, as the expected result is
        // computed from the current filter and selection.
        void expectListMatchesTheSearch (const juce::String& context)
        {
            EXPECT_EQ (list().getTotalSize(), (int) expected().size()) << context;
            EXPECT_EQ (firstRows (60), firstExpected (60)) << context;
        }
    };

    // Counts the changes of one property of a node.
    struct PropertyCounter : juce::ValueTree::Listener
    {
        // Listeners are registered on a ValueTree object, not on the node it points to, so the
        // counter keeps its own copy for as long as it listens. Both copies refer to the same
        // node, and changes made elsewhere are still heard.
        PropertyCounter (juce::ValueTree t, juce::Identifier p) : tree (t), property (p) { tree.addListener (this); }
        ~PropertyCounter() override { tree.removeListener (this); }

        // The tree argument is ignored: a listener also hears changes in child nodes, so a
        // property of the same name further down would be counted too.
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
        {
            if (changed == property)
                ++count;
        }

        juce::ValueTree tree;
        juce::Identifier property;
        int count = 0;
    };
}

TEST_F (SearchActionsTest, EachFilterSwitchFlipsItsStateAndTheListFollows)
{
    const int whole = list().getTotalSize();
    // The library has to be large enough for a filter to leave visibly fewer rows.
    ASSERT_GT (whole, 1000);

    // One filter switch: act turns it on, isOn reads it back from the state, and narrows tells
    // whether the list must get shorter. Where narrows is false only the match with the expected
    // rows is checked.
    struct Case
    {
        const char* name;
        std::function<void (SearchActions&)> act;
        std::function<bool (SearchFilterState&)> isOn;
        bool narrows;
    };

    // Each case relies on the switches being off when it starts, since most of the actions are
    // toggles. The clean-up at the end of the loop keeps that true for the next case.
    const std::vector<Case> cases {
        { "favourites", [] (auto& s) { s.toggleShowFavourites(); }, [] (auto& f) { return f.onlyShowFavouriteSounds.get(); }, true },
        { "recent files", [] (auto& s) { s.showRecentFiles(); }, [] (auto& f) { return f.showRecentFiles.get(); }, true },
        { "hide duplicates", [] (auto& s) { s.toggleHideDuplicates(); }, [] (auto& f) { return f.hideDuplicates.get(); }, true },
        { "not downloaded", [] (auto& s) { s.toggleShowNotDownloaded(); }, [] (auto& f) { return f.onlyShowNotDownloaded.get(); }, false },   // logged out: store samples stay hidden either way
        { "loops only", [] (auto& s) { s.showLoopState (2); }, [] (auto& f) { return f.showLoops.get() == 2; }, true },
        { "one-shots only", [] (auto& s) { s.showLoopState (1); }, [] (auto& f) { return f.showLoops.get() == 1; }, true },
        { "search mode", [] (auto& s) { s.toggleSearchMode(); }, [] (auto& f) { return f.searchMode.get(); }, false },
        { "text", [] (auto& s) { s.setSearchText ("kick"); }, [] (auto& f) { return f.searchText.get() == "kick"; }, true },
    };

    for (const auto& c : cases)
    {
        c.act (search());
        EXPECT_TRUE (c.isOn (filter())) << c.name;
        expectListMatchesTheSearch (c.name);

        if (c.narrows)
        {
            EXPECT_LT (list().getTotalSize(), whole) << c.name;
        }

        // Three switches are put back directly in the state, and rerunSearch then builds the list
        // from it. The count must return to the whole library, so a filter left over from one case
        // shows up here and not in a later one.
        search().clearSearch (true);
        filter().hideDuplicates = false;
        filter().searchMode = false;
        filter().onlyShowNotDownloaded = false;
        search().rerunSearch();
        EXPECT_EQ (list().getTotalSize(), whole) << c.name << " cleared";
    }
}

TEST_F (SearchActionsTest, FavouritesCannotBeSwitchedOnWithoutAnyAndTheySwitchRecentFilesOff)
{
    // Recent files are switched on first so that the favourites toggle has something to switch
    // off.
    search().showRecentFiles();
    ASSERT_TRUE (filter().showRecentFiles.get());
    search().toggleShowFavourites();
    EXPECT_FALSE (filter().showRecentFiles.get());
    EXPECT_TRUE (filter().onlyShowFavouriteSounds.get());

    // Clearing empties the model and its table, and also drops the favourites filter, which would
    // otherwise leave an empty list.
    search().clearFavourites();
    EXPECT_EQ (favourites->size(), 0);
    EXPECT_FALSE (filter().onlyShowFavouriteSounds.get());
    EXPECT_TRUE (test::queryRows (getDatabaseFile(), "SELECT * FROM favourites").empty());

    search().showRecentFiles();
    // With no favourites the toggle stays off, yet it still ends the recent files view, so the
    // list returns to the ordinary search.
    search().toggleShowFavourites();
    EXPECT_FALSE (filter().onlyShowFavouriteSounds.get()) << "no favourite exists";
    EXPECT_FALSE (filter().showRecentFiles.get());
    expectListMatchesTheSearch ("after the favourites toggle");
}

TEST_F (SearchActionsTest, SortOrderIsStoredAndARecentFilesListIsTurnedRoundInMemory)
{
    // Three columns in both directions give six orders. The last one, by name and descending, is
    // still in force when the recent files are shown below.
    for (const int column : { (int) SearchQuery::sortByFileSize, (int) SearchQuery::sortByDateAdded, (int) SearchQuery::sortByName })
        for (const bool ascending : { true, false })
        {
            search().setSortOrder (column, ascending, true);
            EXPECT_EQ (filter().sortColumn.get(), column);
            EXPECT_EQ (filter().sortAscending.get(), ascending);
            expectListMatchesTheSearch ("column " + juce::String (column));
        }

    search().showRecentFiles();
    const auto recent = firstRows (list().getTotalSize());
    // With at least three rows the reversed list is sure to differ from the original.
    ASSERT_GT (recent.size(), 2u);

    // The column is stored but doesn't sort recent files; only the direction counts. Rows a, b, c
    // shown descending become c, b, a when ascending is asked for, whatever their lengths, and the
    // next call turns them back.
    search().setSortOrder (SearchQuery::sortByLength, true, true);
    EXPECT_EQ (filter().sortColumn.get(), (int) SearchQuery::sortByLength);
    EXPECT_EQ (firstRows (list().getTotalSize()), std::vector<int> (recent.rbegin(), recent.rend()));
    search().setSortOrder (SearchQuery::sortByLength, false, true);
    EXPECT_EQ (firstRows (list().getTotalSize()), recent);

    search().showRecentFiles();
    // The last argument decides whether the order is remembered. With false, the stored column
    // stays sortByLength and the direction stays descending, as set by the call before.
    search().setSortOrder (SearchQuery::sortByName, true, false);
    EXPECT_EQ (filter().sortColumn.get(), (int) SearchQuery::sortByLength) << "not remembered";
    EXPECT_FALSE (filter().sortAscending.get());
}

TEST_F (SearchActionsTest, SelectRangeAndSelectAllPutTheResultRowsIntoTheSelection)
{
    search().setSearchText ("a");
    const auto rows = expected();
    ASSERT_GT (rows.size(), 20u);

    // Both ends of the range are included: rows 5 to 14 are ten rows, which as iterators run from
    // begin + 5 up to, but not including, begin + 15.
    search().selectResultRange (5, 14);
    EXPECT_EQ (model().getMultipleSelectionModel()->getSelectedIds().toStdSet(), std::set<int> (rows.begin() + 5, rows.begin() + 15));

    search().clearSearch (true);
    // The select-all has to cover a result above the size the actions treat as large.
    ASSERT_GT (list().getTotalSize(), SearchActions::largeResultRows);
    search().selectAllResults();
    const auto all = expected();
    auto& selection = *model().getMultipleSelectionModel();
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> (all.begin(), all.end()));

    // The selection's table is written by the first search that reads it, not
    // by selecting; a search that doesn't read it leaves it unwritten.
    EXPECT_TRUE (selection.needsTableSync());
    search().searchIgnoringText();
    EXPECT_TRUE (selection.needsTableSync());
    // Set directly in the state, not through toggleShowSelectedOnly, so that the search on the
    // next line is the one that has to bring the table up to date.
    filter().onlyShowMultiselected = true;
    search().searchIgnoringText();
    EXPECT_FALSE (selection.needsTableSync()) << "the ids live in the selection's table";
    EXPECT_EQ (list().getTotalSize(), (int) all.size());
    expectListMatchesTheSearch ("the whole result selected");
}

// With no index to answer, a large library's search is answered off the
// message thread; until it comes the list shows the result before, and the
// select-all button and a range of rows select what it shows.
TEST_F (SearchActionsTest, SelectAllAndARangeWhileASearchIsAnsweredTakeTheRowsShown)
{
    auto& service = actions().getSearchService();
    // Copied before the text changes: once "snare" is set, expected() answers for the new search
    // while the list still shows this one.
    const auto shown = expected();
    ASSERT_GT (shown.size(), (size_t) SearchActions::largeResultRows);
    ASSERT_EQ (firstRows (60), firstExpected (60));

    // Both steps are needed for a pending answer: the index must not answer, and the threshold of
    // 1 makes this library large enough to be searched off the message thread.
    dataService->getSearchIndex().stop();
    service.setAnswerOffThreadFromFiles (1);
    search().setSearchText ("snare");
    ASSERT_TRUE (service.isAnswerPending());

    auto& selection = *model().getMultipleSelectionModel();
    search().selectAllResults();
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> (shown.begin(), shown.end()));

    // Emptied first, so that the next comparison sees only the ten rows of the range and not the
    // rows selected before.
    search().clearMultiSelection();
    search().selectResultRange (5, 14);
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> (shown.begin() + 5, shown.begin() + 15));
    // Still pending, which proves that both selections were made from the old rows and not from an
    // answer that had arrived meanwhile.
    ASSERT_TRUE (service.isAnswerPending());

    // The answer is delivered through the message loop, so the test runs it until nothing is
    // pending and then flushes what was posted last.
    ASSERT_TRUE (test::runMessageLoopUntil ([&service] { return ! service.isAnswerPending(); }));
    test::flushMessages();
    expectListMatchesTheSearch ("the answer shown");
}

TEST_F (SearchActionsTest, SelectedOnlyOverAThousandRowsRunsBehindThePleaseWaitOverlay)
{
    // The overlay belongs to the editor's services, so this test needs an open editor.
    openEditor();
    ASSERT_NE (editor, nullptr);

    // Rows 0 to 1199 of the whole library, more than a window.
    search().selectResultRange (0, 1199);
    auto& selection = *model().getMultipleSelectionModel();
    ASSERT_EQ (selection.getNumSelected(), 1200);
    // The selection's table is still unwritten, so the selected-only search has to write 1200 ids
    // before it can read them.
    ASSERT_TRUE (selection.needsTableSync());
    // Counted from here, as opening the editor may already have shown the overlay.
    const int showsBefore = editor->services.overlay.shows;

    search().toggleShowSelectedOnly();

    EXPECT_TRUE (filter().onlyShowMultiselected.get());
    // Checked straight after the toggle without running the message loop, so the overlay and the
    // finished list must both be there when the call returns.
    EXPECT_EQ (editor->services.overlay.shows, showsBefore + 1);
    EXPECT_EQ (editor->services.overlay.getTitle(), "Please Wait");
    EXPECT_EQ (list().getTotalSize(), 1200);
    expectListMatchesTheSearch ("selected only");

    // Off again: a direct search, no overlay.
    search().toggleShowSelectedOnly();
    EXPECT_EQ (editor->services.overlay.shows, showsBefore + 1);
    EXPECT_GT (list().getTotalSize(), 1200);

    // A small result is searched directly.
    search().setSearchText ("kick 3");
    ASSERT_LT (list().getTotalSize(), SearchActions::largeResultRows);
    // All 1200 rows are still selected, but the list holds fewer than largeResultRows, so the
    // overlay's count stays the same. The result is the selected rows that also match the text.
    search().toggleShowSelectedOnly();
    EXPECT_EQ (editor->services.overlay.shows, showsBefore + 1);
    expectListMatchesTheSearch ("small selected only");
}

TEST_F (SearchActionsTest, ClearSearchClearsTheSearchFirstAndTheSelectionOnTheSecondPress)
{
    search().setSearchText ("kick");
    search().selectResultRange (0, 9);
    search().clearSearch (false);
    EXPECT_TRUE (model().isSearchEmpty());
    EXPECT_EQ (model().getMultipleSelectionModel()->getNumSelected(), 10) << "the first press keeps the selection";

    // The search is already empty now, so the same call goes on to clear the ten selected rows.
    search().clearSearch (false);
    EXPECT_EQ (model().getMultipleSelectionModel()->getNumSelected(), 0);
}

TEST_F (SearchActionsTest, ASavedSearchIsStoredAndLoadedBackAndEveryLoadIsHeard)
{
    juce::SharedResourcePointer<SavedSearchModel> savedSearches;
    // The number of entries before saving is also the index of the new one, as indexes start at 0
    // and a saved search is added at the end.
    const int before = savedSearches->getNumSearches();

    search().setSearchText ("kick");
    search().showLoopState (2);
    // Excludes one library as well, so that the saved search has to carry the location filter and
    // not only the text and loop state.
    model().getLocationFilterState()->setLibraryIncluded (2, false, false);
    search().rerunSearch();
    const auto wanted = expected();
    search().saveSearch ("Kick loops");

    ASSERT_EQ (savedSearches->getNumSearches(), before + 1);
    const auto entry = savedSearches->getSearch (before);
    EXPECT_EQ (entry.name, "Kick loops");
    EXPECT_EQ (test::queryRows (getDatabaseFile(), "SELECT name FROM saved_searches").back(), "Kick loops");

    search().clearSearch (true);
    // The cleared list must differ from the saved result, otherwise loading could do nothing and
    // still pass.
    ASSERT_NE (list().getTotalSize(), (int) wanted.size());

    // Attached after saving and clearing, so it counts only the changes made by loading.
    PropertyCounter heard (filter().getState(), SearchFilterState::Ids::selectedSavedSearch);
    search().loadSavedSearch (before);
    EXPECT_EQ (filter().searchText.get(), "kick");
    EXPECT_EQ (filter().showLoops.get(), 2);
    EXPECT_FALSE (model().getLocationFilterState()->isLibraryIncluded (2));
    EXPECT_EQ (filter().selectedSavedSearch.get(), before);
    EXPECT_EQ (expected(), wanted);
    expectListMatchesTheSearch ("loaded");
    const int afterFirst = heard.count;
    EXPECT_GE (afterFirst, 1);

    // A ValueTree reports no change when a property is set to the value it already has, so writing
    // the same index again would go unheard. The count must rise all the same, because views
    // listening to this property have to react to each load.
    search().loadSavedSearch (before);
    EXPECT_GT (heard.count, afterFirst) << "loading it again is heard too";

    // Nothing at an index without an entry.
    search().loadSavedSearch (before + 5);
    EXPECT_EQ (filter().searchText.get(), "kick");

    // The copy keeps the id of the entry, which is how the replacement finds the stored row; only
    // the name differs.
    auto renamed = entry;
    renamed.name = "Kicks";
    search().replaceSavedSearch (renamed);
    EXPECT_EQ (test::queryRows (getDatabaseFile(), "SELECT name FROM saved_searches").back(), "Kicks");
    search().deleteSavedSearch (entry.id);
    EXPECT_EQ ((int) test::queryRows (getDatabaseFile(), "SELECT name FROM saved_searches").size(), before);
}

TEST_F (SearchActionsTest, AStoredSearchThatIsNotASearchStateIsIgnored)
{
    juce::SharedResourcePointer<SavedSearchModel> savedSearches;
    // Stored through the data service, since saveSearch would write only proper states. The first
    // text is valid XML with the wrong tag, and its searchText of "x" would show up in the filter
    // if it were copied; the second is not XML.
    dataService->savedSearches().add ("odd", "<LAYOUT searchText=\"x\"/>", "not xml at all");
    // Gives the load something to clear, so an empty text afterwards proves that the old search
    // was dropped.
    search().setSearchText ("kick");

    search().loadSavedSearch (savedSearches->getNumSearches() - 1);
    EXPECT_TRUE (filter().searchText.get().isEmpty()) << "the search was cleared, nothing foreign copied in";
    expectListMatchesTheSearch ("odd saved search");
}

TEST_F (SearchActionsTest, PanelPagesAndHelp)
{
    auto& layout = *model().getLayoutState();
    // Both flags start opposite to what showLocations must leave: product info hidden and the left
    // panel open.
    layout.showProductInfo = true;
    layout.leftPanelOpen = false;

    search().showLocations();
    EXPECT_EQ (layout.leftPanelContent.get(), "LocationsView");
    EXPECT_FALSE (layout.showProductInfo.get());
    EXPECT_TRUE (layout.leftPanelOpen.get());

    search().showSettings();
    EXPECT_EQ (layout.leftPanelContent.get(), "SettingsView");
    search().showSavedSearches();
    EXPECT_EQ (layout.leftPanelContent.get(), "SavedSearchView");

    // The tag panel has its own content property, separate from the left panel's pages.
    search().setTagPanelContent (TagNode::genreTag);
    EXPECT_EQ (layout.tagPanelContent.get(), TagNode::genreTag);

    search().setQuickHelp ("Sample Gain", "Increase or decrease sample gain.");
    EXPECT_EQ (layout.helpParameter.get(), "Sample Gain");
    EXPECT_EQ (layout.helpText.get(), "Increase or decrease sample gain.");
}

} // namespace vexa
