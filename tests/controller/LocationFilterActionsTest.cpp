/*
 * These tests drive LocationFilterActions against a generated library and check both what it
 * writes into the model's state and what the sample list shows afterwards. The fixture builds the
 * object under test itself and gives it two callbacks: one hands over the window's menu service,
 * the other stores revealed files in a vector instead of opening them. A filter test first puts
 * leftovers into the search state, calls one filter and then compares the list with the rows
 * expected for that state. Menu tests choose the answer in advance through menuChoice and read the
 * recorded menus back.
 */
#include "controller/TagInstance.h"
#include "state/FolderState.h"
#include "state/LayoutState.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/SearchFilterState.h"
#include "support/LogCapture.h"

namespace vexa
{
namespace
{
    using test::flushMessages;
    using test::queryText;
    using test::runMessageLoopUntil;

    // It adds a LocationFilterActions of its own to the running instance of the base class,
    // working on the same model, list and data service. The small accessors return references into
    // that model, so a test sees a change as soon as an action has made it.
    struct LocationFilterActionsTest : test::TagInstance
    {
        // Filled by the reveal callback, in call order; its size shows whether an action revealed
        // a file at all.
        std::vector<juce::File> revealed;
        juce::SharedResourcePointer<MainLog> log;
        std::unique_ptr<LocationFilterActions> locations;

        void SetUp() override
        {
            TagInstance::SetUp();
            // A fatal failure here leaves SetUp early and keeps the test body from running, so no
            // test meets a null window or null locations.
            ASSERT_NE (window, nullptr);
            locations = std::make_unique<LocationFilterActions> (
                model(), list(), actions().getSearchService(), *dataService, *library, *log,
                [this]() -> ItemMenu* { return &window->services; }, [this] (const juce::File& f) { revealed.push_back (f); });
        }

        void TearDown() override
        {
            // The actions were built on the instance's model, list and search service, so they are
            // destroyed before the base class takes the instance down.
            locations.reset();
            TagInstance::TearDown();
        }

        LocationFilterState& location() { return *model().getLocationFilterState(); }
        SearchFilterState& filter() { return *model().getSearchFilterState(); }
        LibraryTreeState& tree() { return *model().getLibraryTreeState(); }

        FolderState folderAt (const juce::String& path) { return tree().findFolderByPath (path); }

        // A recent-files list and a loaded saved search, which every filter replaces.
        void dirtyTheSearch()
        {
            filter().showRecentFiles = true;
            filter().selectedSavedSearch = 3;
        }

        // Both leftovers of dirtyTheSearch must be gone, and the list must agree with the expected
        // rows in total and in its first 50. The context text names the failing step, because one
        // test calls this several times.
        void expectTheFilterReplacedTheSearch (const juce::String& context)
        {
            EXPECT_FALSE (filter().showRecentFiles.get()) << context;
            // The property itself has to be absent; a selection merely set to another number would
            // fail here.
            EXPECT_FALSE (filter().getState().hasProperty (SearchFilterState::Ids::selectedSavedSearch)) << context;
            EXPECT_EQ (list().getTotalSize(), (int) expected().size()) << context;
            EXPECT_EQ (firstRows (50), firstExpected (50)) << context;
        }

        // The order in which folder ids are joined is no part of the expectation, so "3,2" and
        // "2,3" both become "2,3". The sort compares text and not numbers: "10" would come before
        // "2".
        static juce::String sortedIds (const juce::String& ids)
        {
            auto list = juce::StringArray::fromTokens (ids, ",", "");
            list.sort (false);
            return list.joinIntoString (",");
        }

        // The services keep one entry for each menu shown, so index 0 is the first menu of the
        // test. An index past the last menu throws and fails the test instead of reading out of
        // bounds.
        std::vector<int> menuIds (size_t index)
        {
            std::vector<int> ids;
            for (auto& e : window->services.menus.at (index))
                ids.push_back (e.id);
            return ids;
        }
    };
}

TEST_F (LocationFilterActionsTest, EachFilterGivesTheRowsOfItsPlace)
{
    // Exclusive: only that library stays included; folder and pack selections go.
    location().selectPack (test::GeneratedLibrary::packSourceId);
    dirtyTheSearch();
    locations->filterByLibrary (2, true, true);
    EXPECT_EQ (location().getIncludedSourceIds(), std::vector<int> { 2 });
    EXPECT_FALSE (location().isPackFilterActive());
    expectTheFilterReplacedTheSearch ("library 2 alone");
    // An empty list would also match an empty expectation, so at least one row is asked for.
    EXPECT_GT (list().getTotalSize(), 0);

    // Not exclusive: added to what is included.
    locations->filterByLibrary (1, true, false);
    // Library 1 is added after library 2 and is still expected first: the ids are compared in
    // ascending order, not in the order of the calls.
    EXPECT_EQ (location().getIncludedSourceIds(), (std::vector<int> { 1, 2 }));
    expectTheFilterReplacedTheSearch ("libraries 1 and 2");

    // A library's root: one id up to the root, every folder of the library below.
    const auto& drums = generated.sources[0];
    dirtyTheSearch();
    ASSERT_TRUE (locations->filterByFolder (folderAt (drums.path)));
    EXPECT_EQ (sortedIds (location().getSelectedFolderIds()), "1,2,3,4");
    expectTheFilterReplacedTheSearch ("the root of Drums");

    // A folder inside: its own id and its parents' up to the root.
    const auto kicks = generated.folderPaths.at (2);
    ASSERT_TRUE (locations->filterByFolder (folderAt (kicks)));
    // Folder 2 brings folder 3 below it into the selection, while the root, folder 1, is only
    // marked as a parent and stays out of the selected ids.
    EXPECT_EQ (sortedIds (location().getSelectedFolderIds()), "2,3");
    EXPECT_TRUE (location().isParentFolderSelected (1));
    expectTheFilterReplacedTheSearch ("Kicks and below");

    // The folder of a sample.
    const auto& deep = firstFile ([] (auto& f) { return f.folderId == 3; });
    auto item = loadItem (deep.id);
    ASSERT_TRUE (locations->filterBySampleFolder (*item));
    EXPECT_EQ (location().getSelectedFolderName(), generated.folderPaths.at (3));
    expectTheFilterReplacedTheSearch ("the sample's folder");

    // Forced: the folder goes and the library entry is forced.
    dirtyTheSearch();
    locations->forceLocationFilter (1);
    EXPECT_FALSE (location().isFolderFilterActive());
    EXPECT_TRUE (location().isForceFilterActive());
    expectTheFilterReplacedTheSearch ("forced");
}

// The same kind of click is made twice and only the left panel's content differs: with the
// settings view showing the pack filter survives, with locationsView it is cleared.
TEST_F (LocationFilterActionsTest, AFolderClickClearsAPackOnlyOnTheLibraryPage)
{
    const auto kicks = generated.folderPaths.at (2);

    model().getLayoutState()->setLeftPanelContent ("SettingsView");
    location().selectPack (test::GeneratedLibrary::packSourceId);
    ASSERT_TRUE (locations->filterByFolder (folderAt (kicks)));
    EXPECT_TRUE (location().isPackFilterActive());

    model().getLayoutState()->setLeftPanelContent (LocationFilterActions::locationsView);
    ASSERT_TRUE (locations->filterByFolder (folderAt (generated.folderPaths.at (4))));
    EXPECT_FALSE (location().isPackFilterActive());
}

TEST_F (LocationFilterActionsTest, AFolderGoneFromTheLibraryLeavesTheFilterAndListAsTheyWere)
{
    // A filter on folder 4 is put in force first, so that "unchanged" means a real selection and
    // row count rather than an empty state.
    ASSERT_TRUE (locations->filterByFolder (folderAt (generated.folderPaths.at (4))));
    const auto rows = list().getTotalSize();
    const auto selectedIds = location().getSelectedFolderIds();

    // Shown in the tree, then gone from the disk and the library.
    auto kicks = folderAt (generated.folderPaths.at (2));
    // The FolderState is fetched while the folder still exists and keeps its id 2 after the
    // removal, just like a tree row that has not been refreshed.
    ASSERT_EQ (kicks.getFolderId(), 2);
    dataService->removeFolder (1, juce::File (generated.folderPaths.at (2)));

    test::LogCapture capture;
    EXPECT_FALSE (locations->filterByFolder (kicks));
    EXPECT_EQ (location().getSelectedFolderIds(), selectedIds);
    EXPECT_EQ (list().getTotalSize(), rows);
    EXPECT_TRUE (capture.contains ("Folder not found"));

    // A sample whose folder the library doesn't hold.
    auto stray = std::make_shared<AudioLibraryItem> (99999, "stray.wav", folder.get().getChildFile ("Elsewhere/stray.wav"),
                                                     1, 10, 10, juce::String(), juce::String());
    EXPECT_FALSE (locations->filterBySampleFolder (*stray));
    EXPECT_EQ (location().getSelectedFolderIds(), selectedIds);
}

TEST_F (LocationFilterActionsTest, OpeningAFolderReadsItsChildrenOnce)
{
    auto root = tree().getFolderForSource (library->getSource (1));
    // A folder starts without children; they are read when it is first opened.
    ASSERT_EQ (root.getState().getNumChildren(), 0);

    locations->toggleFolderOpen (root);
    EXPECT_TRUE (root.isOpen());
    EXPECT_EQ (root.getState().getNumChildren(), 2);   // Kicks and Snares

    locations->toggleFolderOpen (root);
    EXPECT_FALSE (root.isOpen());

    // Loaded already: opening again reads nothing, even with the rows gone.
    {
        // The rows are deleted through a separate connection, past the data service, and the inner
        // scope closes that connection before the folder is opened again. A second read would now
        // find no children, so the 2 still counted below must be those kept from the first
        // opening.
        auto direct = test::openDirectly (db());
        direct.exec ("DELETE FROM folders WHERE parent_id = 1");
    }
    locations->toggleFolderOpen (root);
    EXPECT_TRUE (root.isOpen());
    EXPECT_EQ (root.getState().getNumChildren(), 2);
}

TEST_F (LocationFilterActionsTest, TheSampleMenuOffersItsEntriesExactlyUnderTheirConditions)
{
    const auto& local = firstFile ([] (auto& f) { return f.sourceId == 2; });
    const auto& online = firstFile ([] (auto& f) { return f.status == test::GeneratedLibrary::notDownloaded; });
    auto localItem = loadItem (local.id);
    auto onlineItem = loadItem (online.id);
    ASSERT_TRUE (localItem != nullptr && onlineItem != nullptr);
    ASSERT_EQ (onlineItem->getDownloadStatus(), DownloadStatus::remote);

    locations->showSampleContextMenu (localItem);
    // The ids stand for filter by library, filter by folder and show in folder, in the order of
    // the three texts checked below.
    EXPECT_EQ (menuIds (0), (std::vector<int> { 1019, 1020, 1001 }));
    EXPECT_EQ (window->services.menus[0][0].text, "Filter by sample's library");
    EXPECT_EQ (window->services.menus[0][1].text, "Filter by sample's folder");
    EXPECT_EQ (window->services.menus[0][2].text, "Show in folder");

    locations->showSampleContextMenu (onlineItem);
    // The sample is not downloaded, so there is no local file to show and entry 1001 is left out.
    EXPECT_EQ (menuIds (1), (std::vector<int> { 1019, 1020 }));

    // Each choice does its own thing.
    window->services.menuChoice = LocationFilterActions::showInFolderId;
    locations->showSampleContextMenu (localItem);
    ASSERT_EQ (revealed.size(), 1u);
    EXPECT_EQ (revealed[0], localItem->getFile());

    window->services.menuChoice = LocationFilterActions::filterBySampleLibraryId;
    locations->showSampleContextMenu (localItem);
    EXPECT_EQ (location().getIncludedSourceIds(), std::vector<int> { 2 });

    window->services.menuChoice = LocationFilterActions::filterBySampleFolderId;
    locations->showSampleContextMenu (localItem);
    EXPECT_EQ (location().getSelectedFolderName(), generated.folderPaths.at (local.folderId));

    // With one library the library entry goes.
    for (const auto& source : library->getSources())
        if (source->getId() != 1)
            library->removeSource (source->getId());

    // Zero is what a menu dismissed without a choice returns, so this call only records its
    // entries. It is the sixth menu of the test, read at index 5 through size() - 1.
    window->services.menuChoice = 0;
    locations->showSampleContextMenu (localItem);
    EXPECT_EQ (menuIds (window->services.menus.size() - 1), (std::vector<int> { 1020, 1001 }));
}

// The menu waits for the user while the message loop runs: what went meanwhile is not touched.
TEST_F (LocationFilterActionsTest, AChoiceFromAMenuOutlivingItsActionsDoesNothing)
{
    auto localItem = loadItem (firstFile ([] (auto& f) { return f.sourceId == 2; }).id);
    ASSERT_NE (localItem, nullptr);

    // A plain pointer is kept because the callback resets the owner while the call is still
    // running. It must not be used after that call returns.
    auto* going = locations.get();
    // This choice would add to the revealed files if it were carried out, so an empty vector at
    // the end shows that it was dropped.
    window->services.menuChoice = LocationFilterActions::showInFolderId;
    window->services.whileMenuOpen = [this] { locations.reset(); };
    going->showSampleContextMenu (localItem);

    EXPECT_EQ (locations, nullptr);
    EXPECT_TRUE (revealed.empty());
}

TEST_F (LocationFilterActionsTest, FoldersAreRevealedOnlyForKnownLibraries)
{
    test::LogCapture capture;
    locations->showSourceFolder (1);
    ASSERT_EQ (revealed.size(), 1u);
    EXPECT_EQ (revealed[0], juce::File (generated.sources[0].path));

    // An unknown id must not throw out of the call; the failure ends in the log and nothing is
    // revealed.
    locations->showSourceFolder (99);
    EXPECT_EQ (revealed.size(), 1u);
    EXPECT_TRUE (capture.contains ("AppActions::showSourceFolder exception: Source not found for id 99"));

    // No sample is selected yet, so the count stays at 1; after selectItem the same call reveals
    // the file.
    locations->revealSelectedSample();
    EXPECT_EQ (revealed.size(), 1u);

    actions().selectItem (loadItem (generated.files[0].id), false);
    locations->revealSelectedSample();
    ASSERT_EQ (revealed.size(), 2u);
    EXPECT_EQ (revealed[1], generated.absoluteFile (generated.files[0]));
}

} // namespace vexa
