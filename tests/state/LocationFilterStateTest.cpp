/*
 * Checks which library sources a location filter lets through as sources come and go and as
 * folder, pack and force filters are set. The filter keeps one entry per source in the shared
 * node, and the tests compare those raw entries with the answers the filter gives. Changes to the
 * library reach it either as messages, which need the message loop to run, or when a call such as
 * validate finds entries that no longer match. The filter is a local in each test, so it is
 * destroyed before the node, undo manager and services it was given.
 */
#include "state/LocationFilterState.h"
#include "support/ModelServicesForTests.h"
#include "support/ChangeCounter.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using Ids = LocationFilterState::Ids;
    constexpr int storePackWithoutContent = SourceStatus::StorePack | SourceStatus::UpToDate;
    // Both pack constants differ only in the HasContent bit, so a different outcome between them
    // comes from that bit alone.
    constexpr int storePackWithContent = storePackWithoutContent | SourceStatus::HasContent;

    struct LocationFilterStateTest : ::testing::Test
    {
        juce::File root (const juce::String& name) const { return folder / name; }

        // Reads the node rather than asking the filter, because isLibraryIncluded can itself
        // rebuild the entries and so change what is being checked.
        std::vector<int> entrySourceIds() const
        {
            std::vector<int> ids;

            for (const auto& child : node)
                if (child.hasType (Ids::LOCATION_FILTER_LIBRARY))
                    ids.push_back (child.getProperty (Ids::sourceId));

            return ids;
        }

        test::TempFolder folder;
        test::ScopedEmptyLibrary library;
        test::ModelServicesForTests services;
        juce::UndoManager undoManager;
        juce::ValueTree node { Ids::LOCATION_FILTER };
    };
}

TEST_F (LocationFilterStateTest, FollowsTheSourcesTheLibraryAddsAndRemoves)
{
    LocationFilterState filter { node, &undoManager, services.get() };

    // Nothing posts a source action here, unlike in the later tests, so the entries have to arrive
    // from the add calls themselves.
    library.add (1, root ("Drums"), SourceStatus::UpToDate, 0, true);
    library.add (2, root ("Pack"), storePackWithoutContent, 0, true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return node.getNumChildren() == 2; }));

    EXPECT_EQ (entrySourceIds(), (std::vector<int> { 1, 2 }));
    // The pack does have an entry, as the line above shows; being listed and being included are
    // separate things.
    EXPECT_EQ (filter.getIncludedSourceIds(), std::vector<int> { 1 }) << "a pack without content is left out";

    library->removeSource (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return node.getNumChildren() == 1; }));
    EXPECT_EQ (entrySourceIds(), std::vector<int> { 2 });
}

TEST_F (LocationFilterStateTest, SourcesAddedTogetherBesideAForcedLibraryComeInExcluded)
{
    library.add (1, root ("A"));
    library.add (2, root ("B"));
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();
    filter.setForceFilter (1);

    library.add (3, root ("C"));
    library.add (4, root ("Pack"), storePackWithContent);
    // One action covers both new sources, so the filter has to find every source that lacks an
    // entry, not just a single one.
    library->postSourceAction (SourceActionDetails::Added);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return node.getNumChildren() == 4; }));

    EXPECT_EQ (entrySourceIds(), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (filter.getIncludedSourceIds(), std::vector<int> { 1 });
    EXPECT_TRUE (filter.isFiltering());
}

TEST_F (LocationFilterStateTest, AWholeLibrarySyncDropsGoneSourcesAndReincludesPacksWithContent)
{
    library.add (1, root ("A"));
    library.add (2, root ("Pack"), storePackWithContent);
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();
    filter.setLibraryIncluded (2, false, false);
    // Plants an entry for source 9, which the library never had. The sync must drop it along with
    // removed source 1, taking the entries from 1, 2, 9 down to 2.
    node.appendChild (juce::ValueTree { Ids::LOCATION_FILTER_LIBRARY }.setProperty (Ids::sourceId, 9, nullptr), nullptr);

    library->removeSource (1);
    library->postSourceAction (SourceActionDetails::Removed);
    test::flushMessages();

    EXPECT_EQ (entrySourceIds(), std::vector<int> { 2 });
    // The pack was excluded by hand above, and the sync has turned it back on: a manual exclusion
    // of a pack with content does not outlast it.
    EXPECT_TRUE (filter.isLibraryIncluded (2));
}

TEST_F (LocationFilterStateTest, SelectingAPackClearsEveryOtherFilterFirst)
{
    library.add (1, root ("A"));
    library.add (2, root ("B"));
    library.add (3, root ("Pack"), storePackWithContent);
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();
    filter.selectFolder (root ("A").getFullPathName(), 1, { 10, 11 }, { 10, 5 });
    filter.setForceFilter (2);

    filter.selectPack (3);

    EXPECT_FALSE (filter.isFolderFilterActive());
    EXPECT_FALSE (filter.isForceFilterActive());
    // The include flags of the ordinary libraries stay on. The selected pack narrows the result to
    // source 3 on top of them, so the flags alone do not tell what is searched.
    EXPECT_TRUE (filter.isLibraryIncluded (1) && filter.isLibraryIncluded (2));
    EXPECT_EQ (filter.getSelectedPackSourceId(), 3);
    EXPECT_EQ (filter.getIncludedSourceIds(), std::vector<int> { 3 });
}

TEST_F (LocationFilterStateTest, SelectingAFolderLimitsTheSearchToItsLibraryAndReselectingItIsSilent)
{
    library.add (1, root ("A"));
    library.add (2, root ("B"));
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();

    // The third argument lists the folders to search and the fourth the ids that count as parents.
    // Thus 20 and 7 answer to different queries, and 21, present only in the third list, is no
    // parent.
    filter.selectFolder (root ("B/Kicks").getFullPathName(), 2, { 20, 21, 22 }, { 20, 7 });

    EXPECT_EQ (filter.getIncludedSourceIds(), std::vector<int> { 2 });
    EXPECT_EQ (filter.getSelectedFolderIds(), "20,21,22");
    EXPECT_TRUE (filter.isFolderSelected (20));
    EXPECT_TRUE (filter.isParentFolderSelected (7));
    EXPECT_FALSE (filter.isParentFolderSelected (21));

    test::ChangeCounter changes { filter };
    // Same path and source but other id lists: the call is ignored altogether, so the old ids 20,
    // 21 and 22 remain and nothing is sent.
    filter.selectFolder (root ("B/Kicks").getFullPathName(), 2, { 20 }, { 20 });
    EXPECT_EQ (changes.settle(), 0);
    EXPECT_EQ (filter.getSelectedFolderIds(), "20,21,22");

    filter.clearFolderSelection();
    EXPECT_EQ (changes.settle(), 0) << "clearing the folder sends nothing";
    // No pack is selected at this point, yet one change still goes out. The counter is cumulative,
    // so it moves from 0 to 1.
    filter.clearPackSelection();
    EXPECT_EQ (changes.settle(), 1) << "clearing the pack always announces";
}

TEST_F (LocationFilterStateTest, AskingAboutASourceWithoutAnEntryRebuildsEveryEntry)
{
    library.add (1, root ("A"));
    library.add (2, root ("Pack"), storePackWithContent);
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.selectPack (2);
    filter.selectFolder (root ("A").getFullPathName(), 1, { 10 }, { 10 });
    // Added without an action being posted, so the filter has no entry for source 3 when it is
    // asked.
    library.add (3, root ("C"));

    // The first question answers false and rebuilds the entries as a side effect, clearing the
    // pack and folder filters with them. Only the second question, at the end, sees the new entry
    // and answers true. The order of these checks therefore matters.
    EXPECT_FALSE (filter.isLibraryIncluded (3));

    EXPECT_FALSE (filter.isPackFilterActive());
    EXPECT_FALSE (filter.isFolderFilterActive());
    EXPECT_EQ (entrySourceIds(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE (filter.isLibraryIncluded (3));
}

TEST_F (LocationFilterStateTest, OnlyPacksWithoutContentMeansNothingIncludedAndNoFiltering)
{
    library.add (1, root ("P1"), storePackWithoutContent);
    library.add (2, root ("P2"), storePackWithoutContent);
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();

    EXPECT_TRUE (filter.getIncludedSourceIds().empty());
    // An empty list of included sources does not by itself count as filtering. Callers have to
    // tell this case from a filter that matches nothing.
    EXPECT_FALSE (filter.isFiltering());

    filter.setForceFilter (1);
    EXPECT_TRUE (filter.isFiltering());
}

TEST_F (LocationFilterStateTest, ValidateDropsAFolderDeletedOnDiskAndRebuildsMismatchedEntries)
{
    library.add (1, root ("A"));
    const auto kicks = root ("A/Kicks");
    ASSERT_TRUE (kicks.createDirectory());
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();
    filter.selectFolder (kicks.getFullPathName(), 1, { 10 }, { 10 });

    // With the directory still on disk and the entries matching the library, validate must leave
    // the folder selection in place.
    filter.validate();
    EXPECT_TRUE (filter.isFolderFilterActive());

    kicks.deleteRecursively();
    // Leaves the entries at 1 while the library holds 1 and 2, so the next validate has both a
    // vanished folder and a mismatch to deal with.
    library.add (2, root ("B"));
    filter.validate();

    EXPECT_FALSE (filter.isFolderFilterActive());
    EXPECT_EQ (entrySourceIds(), (std::vector<int> { 1, 2 }));
}

TEST_F (LocationFilterStateTest, ForceAndIncludeWritesAreUndoableButPackAndFolderAreNot)
{
    library.add (1, root ("A"));
    library.add (2, root ("B"));
    LocationFilterState filter { node, &undoManager, services.get() };
    filter.resetLibraryEntries();
    // Clears whatever the setup recorded, so that canUndo below speaks only for the calls that
    // follow.
    undoManager.clearUndoHistory();

    filter.selectPack (2);
    EXPECT_FALSE (undoManager.canUndo());

    filter.setLibraryIncluded (1, false, false);
    EXPECT_TRUE (undoManager.canUndo());
    undoManager.undo();
    EXPECT_TRUE (filter.isLibraryIncluded (1));
    // The undo takes back the include change alone; the pack selection made before it never
    // entered the history and survives.
    EXPECT_TRUE (filter.isPackFilterActive());
}

} // namespace vexa
