/*
 * Drives the loading of the library on a seeded instance and compares the sample list with ids
 * worked out separately from the generated data. A load is called on the message thread and its
 * models and rows are checked right after it returns, while the tag counts come later and need the
 * message loop to run. Library and tag models are shared between instances; filter, selection and
 * list belong to one instance. The later cases load again after changing that state: a saved state
 * in a second instance, a missing file, a busy library, an empty library, and a plug-in removed
 * during the checks that follow.
 */
#include "controller/SampleSelectionActions.h"
#include "controller/SeededInstance.h"
#include "support/TestHelpers.h"
#include "state/TagsModel.h"
#include "state/LayoutState.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SourceStatus.h"

namespace vexa
{
namespace
{
    using LoadData = test::SeededInstance;

    // Keeps the order of the model's search tags, so comparing two results also compares the
    // order.
    std::vector<int> tagIdsOf (const VexaModel& model)
    {
        std::vector<int> ids;

        for (const auto& tag : model.getSearchTags())
            ids.push_back (tag->getId());

        return ids;
    }
}

TEST_F (LoadData, TheFirstLoadFillsTheModelsAndShowsTheWholeLibrary)
{
    actions().loadData();

    EXPECT_EQ (library->getSources().size(), 3u);
    EXPECT_GT (favourites->size(), 0);
    EXPECT_GT (library->getTotalFileCount(), 0);
    EXPECT_TRUE (model().isDataLoaded());
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());
    // Compares ids and order for the first 100 rows; the total above accounts for the length of
    // the rest.
    EXPECT_EQ (firstRows (100), firstExpected (100));
    EXPECT_TRUE (actions().isTimerRunning()) << "background analysis follows";
    EXPECT_EQ (actions().getTimerInterval(), AppActions::analysisTimerMs);
}

TEST_F (LoadData, TheStartUpThreadReadsTheTagListsAheadAndTheLoadOnlyTakesThem)
{
    // The instance has started (its start-up thread is done); the message
    // thread has loaded nothing yet.
    juce::SharedResourcePointer<TagsModel> tags;
    ASSERT_FALSE (model().isDataLoaded());
    EXPECT_FALSE (tags->isFileTagMapEmpty()) << "the per-file tag lists wait for the message thread";
    // Measured before the load, so lists added or filled to a different size by loadData would
    // show up in the comparison.
    const auto bytes = tags->fileTagMapBytes();

    actions().loadData();

    EXPECT_EQ (tags->fileTagMapBytes(), bytes) << "read again on the message thread";
    EXPECT_GT (library->getTotalFileCount(), 0);
    EXPECT_EQ (list().getTotalSize(), (int) expected().size());
}

TEST_F (LoadData, TheLoadLeavesTheTagCountToItsOwnThread)
{
    actions().loadData();

    // The load itself counts nothing over the tag rows: the count runs on its
    // own thread and arrives through the message loop.
    juce::SharedResourcePointer<TagsModel> tags;
    // Has to be checked before the message loop runs again, as the finished count is delivered
    // through it. Until then the tags still hold 0.
    EXPECT_TRUE (actions().getLibraryActions().isCountingTags());
    for (const auto& tag : tags->getAllTags())
        EXPECT_EQ (tag->getCount(), 0) << tag->getName();

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! actions().getLibraryActions().isCountingTags(); }));
    // The sum of two tags is tested, so it is enough that one of them has a counted sample.
    EXPECT_GT (tags->getTagById (test::GeneratedLibrary::firstTagId)->getCount()
                   + tags->getTagById (test::GeneratedLibrary::firstTagId + 1)->getCount(), 0);
}

TEST_F (LoadData, TheFirstLoadCountsEachTagsSamplesForTheTagPages)
{
    actions().loadData();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! actions().getLibraryActions().isCountingTags(); }));

    // Logged out, the pack's files that were never downloaded are not counted.
    juce::SharedResourcePointer<TagsModel> tags;
    // Guards against an empty comparison: if no tag had any samples, each check of 0 against 0
    // would pass.
    int tagsInUse = 0;

    for (int id = test::GeneratedLibrary::firstTagId; id < test::GeneratedLibrary::firstTagId + test::GeneratedLibrary::numTags; ++id)
    {
        // Counts the rows directly in the database file, independently of the model. IS NOT also
        // keeps rows whose status is null, which an ordinary inequality would drop.
        const auto stored = std::stoi (test::queryText (getDatabaseFile(),
                                                         "SELECT COUNT(*) FROM file_tags AS ft JOIN files AS f ON f.id = ft.file_id "
                                                         "WHERE ft.tag_id = " + std::to_string (id) + " AND f.status IS NOT 5"));
        const auto tag = tags->getTagById (id);
        ASSERT_NE (tag, nullptr) << id;
        EXPECT_EQ (tag->getCount(), stored) << tag->getName();
        tagsInUse += stored > 0 ? 1 : 0;
    }

    EXPECT_GT (tagsInUse, 0);
}

TEST_F (LoadData, EveryLoadRestoresTheSelectionSortAndSearchOfASavedState)
{
    actions().loadData();

    // What the user was looking at: a tag, a word, a sort and one sample.
    auto& filter = *model().getSearchFilterState();
    juce::SharedResourcePointer<TagsModel> tags;
    const auto tag = tags->getTagById (test::GeneratedLibrary::firstTagId + 1);
    ASSERT_NE (tag, nullptr);
    model().toggleSearchTag (tag, true);
    filter.searchText = "kick";
    // Analysis of the chosen file may change its size, never its name.
    filter.sortColumn = SearchQuery::sortByName;
    filter.sortAscending = false;
    actions().getSearchActions().rerunSearch();
    ASSERT_GT (list().getTotalSize(), 3);

    // Row 2 is taken rather than row 0, so a restore that merely selected the first row would be
    // noticed. The check above makes sure the row exists.
    auto chosen = list().getItem (2);
    ASSERT_NE (chosen, nullptr);
    // The file is created on disk because a selected sample without its file is marked broken
    // after a load, and this case expects an intact one.
    chosen->getFile().getParentDirectory().createDirectory();
    ASSERT_TRUE (chosen->getFile().replaceWithText ("sample"));
    actions().getSampleSelection().selectItem (chosen, true);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    // Expected ids and tags are taken from the first instance while it still holds the state just
    // saved.
    const auto expectedIds = expected();
    const auto expectedTags = tagIdsOf (model());

    // A new instance restores it and loads.
    auto restored = test::SeededInstance::startInstance();
    ASSERT_NE (restored, nullptr);
    // The state is handed over before loadData, which is the step that applies it to the list and
    // the selection.
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    auto& other = test::controllerOf (*restored);

    // Libraries being analysed are shown by name; here none is.
    actions().stopAnalysis();
    for (const auto& source : library->getSources())
        library->setSourceStatus (source->getId(), SourceStatus::UpToDate, false);

    other.loadData();

    auto& otherFilter = *other.getModel().getSearchFilterState();
    EXPECT_EQ (otherFilter.searchText.get(), "kick");
    EXPECT_EQ (otherFilter.sortColumn.get(), (int) SearchQuery::sortByName);
    EXPECT_FALSE (otherFilter.sortAscending.get());
    EXPECT_EQ (tagIdsOf (other.getModel()), expectedTags);
    ASSERT_NE (other.getModel().getSelectedItem(), nullptr);
    EXPECT_EQ (other.getModel().getSelectedItem()->getListId(), chosen->getListId());
    EXPECT_FALSE (other.getModel().getSelectedItem()->isBroken());
    EXPECT_EQ (other.getSampleList().getTotalSize(), (int) expectedIds.size());
    // Checks the query built by the restored instance against the generated data, apart from the
    // rows its list shows.
    EXPECT_EQ (generated.expectedIds (other.getModel().buildSearchQuery (false)), expectedIds);

    std::vector<int> shown;
    // Looks at up to 50 rows, fewer when the search finds fewer, so the range taken from
    // expectedIds stays within bounds.
    for (int row = 0; row < std::min (50, (int) expectedIds.size()); ++row)
        shown.push_back (other.getSampleList().getItem (row)->getListId());
    EXPECT_EQ (shown, std::vector<int> (expectedIds.begin(), expectedIds.begin() + (long) shown.size()));

    chosen->getFile().deleteFile();
    restored.reset();
}

TEST_F (LoadData, ASelectedSampleWhoseFileIsGoneIsMarkedBrokenAndOnePathNotInTheDatabaseIsSkipped)
{
    actions().loadData();
    auto item = list().getItem (0);
    ASSERT_NE (item, nullptr);
    ASSERT_FALSE (item->getFile().exists());
    actions().getSampleSelection().selectItem (item, false);
    // The second load looks the selected sample up again, and that is when its missing file is
    // noticed.
    actions().loadData();
    ASSERT_NE (model().getSelectedItem(), nullptr);
    EXPECT_TRUE (model().getSelectedItem()->isBroken());

    auto& selected = *model().getSelectedSampleState();
    // A path inside the library's folder that has no row in the database: restoring it must give
    // no item rather than a broken one.
    selected.samplePath = folder.get().getChildFile ("not in the library.wav").getFullPathName();
    EXPECT_EQ (actions().getLifecycleActions().restoreSelectedSample(), nullptr);
}

TEST_F (LoadData, WhileLibrariesAreBusyTheListIsShownByNameAndTheUsersOrderIsKept)
{
    actions().loadData();
    auto& filter = *model().getSearchFilterState();
    filter.sortColumn = SearchQuery::sortByDateAdded;
    filter.sortAscending = false;

    // One busy library out of three is enough to switch the whole list to name order.
    library->setSourceStatus (1, SourceStatus::Scanning, false);
    actions().loadData();

    // firstExpected works from the current filter, so the filter is set to name order just while
    // the expected rows are computed and then put back. No load runs in between.
    filter.sortColumn = SearchFilterState::nameColumn;
    filter.sortAscending = true;
    const auto byName = firstExpected (100);
    filter.sortColumn = SearchQuery::sortByDateAdded;
    filter.sortAscending = false;

    EXPECT_EQ (firstRows (100), byName);
    EXPECT_EQ (filter.sortColumn.get(), (int) SearchQuery::sortByDateAdded);
    EXPECT_FALSE (filter.sortAscending.get());
}

TEST_F (LoadData, AnEmptyLibraryOpensTheLocationsPageAndClearsTheSearch)
{
    // The running instance has to go before the stored data is forgotten, and the new one then
    // starts with no libraries.
    processor.reset();
    forgetEverything();
    processor = startInstance();
    ASSERT_NE (processor, nullptr);
    actions().loadData();

    EXPECT_EQ (library->getSources().size(), 0u);
    EXPECT_EQ (model().getLayoutState()->leftPanelContent.get(), "LocationsView");
    EXPECT_TRUE (model().getLayoutState()->leftPanelOpen.get());
    EXPECT_TRUE (model().isSearchEmpty());
    EXPECT_EQ (list().getTotalSize(), 0);
}

// The refresh of the checks after a load keeps the message loop going: the
// plug-in may be removed meanwhile, and the checks then go no further.
TEST_F (LoadData, RemovingThePluginDuringThePostLoadRefreshEndsTheChecks)
{
    actions().loadData();
    actions().stopAnalysis();
    openEditor();
    auto& checks = actions().getLifecycleActions();

    // No library missing: the checks go straight to the refresh.
    for (const auto& source : library->getSources())
        library->setSourceStatus (source->getId(), source->getStatus() | SourceStatus::KeepMissing, false);

    // Marks a refresh as running, so the checks find one to wait for and keep the message loop
    // going meanwhile.
    library->refreshStart();
    // The flag is held jointly with the queued call, which runs only when the loop does, so inside
    // runPostLoadChecks. The editor is destroyed before the processor it belongs to.
    auto removed = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([this, removed]
    {
        editor.reset();
        processor.reset();
        *removed = true;
    });

    // The object behind this reference goes with the processor during the call, so the reference
    // must not be used after it returns.
    checks.runPostLoadChecks();
    EXPECT_TRUE (*removed) << "removed while the refresh ran";

    // Balances the refreshStart above if the removal left the refresh open, since the library is
    // shared and outlives the processor.
    if (library->isRefreshInProgress())
        library->refreshEnd();
}

} // namespace vexa
