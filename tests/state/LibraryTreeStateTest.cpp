/*
 * Checks how the library folder tree loads, closes and looks up folders, against a generated
 * library stored in a database file. Tests ask for a source's root node and open folders level by
 * level; the tree writes what it loads into the shared node, which the tests then read back. The
 * expected ids follow one shape: folder 1 is the root of source 1, folders 2 and 4 lie directly
 * below it, and folder 3 lies below 2. Library events reach the tree through the message loop, so
 * those checks pump messages before looking.
 */
#include "database/LocalDataService.h"
#include "state/LibraryState.h"
#include "state/LibraryTreeState.h"
#include "controller/SharedServices.h"
#include "state/SourceActionDetails.h"
#include "support/ChangeCounter.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "platform/MainLog.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    struct LibraryTreeStateTest : ::testing::Test
    {
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<LocalDataService> dataService;
        juce::SharedResourcePointer<LibraryState> libraryState;
        juce::SharedResourcePointer<SharedServices> services;
        test::TempFolder folder;
        // Must stay below folder: members are initialised in declaration order, and the library
        // takes its location from folder.get().
        test::GeneratedLibrary library { folder.get(), 20 };
        juce::UndoManager undoManager;
        juce::ValueTree node { LibraryTreeState::Ids::LIBRARY_TREE };
        std::unique_ptr<LibraryTreeState> tree;

        void SetUp() override
        {
            ASSERT_TRUE (dataService->open (folder / "vexa.db3", true));
            auto db = test::openDirectly (folder / "vexa.db3");
            library.writeTo (db);
            // The result is dropped because the call is made for its effect on libraryState, which
            // must know source 1 before a tree can ask for it. If the assertion below fails, the
            // test body does not run.
            dataService->sources().getAllFileSources();
            ASSERT_NE (libraryState->getSource (1), nullptr);
            tree = std::make_unique<LibraryTreeState> (node, &undoManager, services->getModelServices());
        }

        // Reads the direct children in stored order, so comparing with a list checks the order and
        // the absence of duplicates as well as the ids.
        std::vector<int> idsBelow (const juce::ValueTree& parent) const
        {
            std::vector<int> ids;
            for (const auto& child : parent)
                ids.push_back (child.getProperty (FolderState::Ids::folderId));
            return ids;
        }
    };
}

TEST_F (LibraryTreeStateTest, ASourceGetsOneRootNodeHoweverOftenItIsAskedFor)
{
    auto first = tree->getFolderForSource (libraryState->getSource (1));
    auto second = tree->getFolderForSource (*libraryState->getSource (1));

    // ValueTree equality compares identity, not content, so this holds only if both overloads hand
    // back the very same node.
    EXPECT_EQ (first.getState(), second.getState());
    EXPECT_EQ (node.getNumChildren(), 1);
    EXPECT_EQ (first.getFolderId(), 1);
    EXPECT_EQ (first.getDepth(), 0);
    EXPECT_EQ (first.getFolderName(), library.sources[0].path);
    EXPECT_TRUE ((bool) first.getState().getProperty (FolderState::Ids::folderIsParent));
    EXPECT_FALSE (first.getState().hasProperty (FolderState::Ids::folderFileCount));
    EXPECT_EQ (first.getAncestorIds(), std::vector<int> { 1 });
}

TEST_F (LibraryTreeStateTest, OpeningLoadsSubfoldersOnceInPathOrderOneLevelDeeper)
{
    auto root = tree->getFolderForSource (libraryState->getSource (1));
    EXPECT_TRUE (root.getChildren().empty());

    tree->openFolder (root);
    EXPECT_TRUE (root.isOpen());
    EXPECT_EQ (idsBelow (root.getState()), (std::vector<int> { 2, 4 }));

    auto kicks = root.getChildren().front();
    EXPECT_EQ (kicks.getDepth(), 1);
    EXPECT_TRUE ((bool) kicks.getState().getProperty (FolderState::Ids::folderIsParent));

    // Closes and reopens the root. Had the second opening appended the subfolders again, the ids
    // would read 2, 4, 2, 4.
    tree->toggleOpen (root);
    tree->toggleOpen (root);
    EXPECT_EQ (idsBelow (root.getState()), (std::vector<int> { 2, 4 }));

    tree->toggleOpen (kicks);
    auto deep = kicks.getChildren().front();
    EXPECT_EQ (deep.getDepth(), 2);
    // Ancestor ids start with the folder itself and climb to the root.
    EXPECT_EQ (deep.getAncestorIds(), (std::vector<int> { 3, 2, 1 }));
    EXPECT_EQ (deep.getDescendantIdsFromDatabase(), std::vector<int> { 3 });
    // Descendants also start with the folder itself, then go level by level: 1, its children 2 and
    // 4, then 3 from below 2. Folder 3 therefore comes after 4.
    EXPECT_EQ (root.getDescendantIdsFromDatabase(), (std::vector<int> { 1, 2, 4, 3 }));
}

TEST_F (LibraryTreeStateTest, ContentChangesAndTheEndOfARefreshCloseTheTreeToItsRoots)
{
    auto drums = tree->getFolderForSource (libraryState->getSource (1));
    auto synths = tree->getFolderForSource (libraryState->getSource (2));
    tree->openFolder (drums);
    tree->openFolder (synths);

    // These actions must leave loaded folders alone. Flushing first matters, since a wrongly
    // triggered close would otherwise still be waiting in the queue when the checks run.
    for (int action : { SourceActionDetails::Added, SourceActionDetails::Removed, SourceActionDetails::StatusChanged })
    {
        libraryState->postSourceAction (action);
        test::flushMessages();
        EXPECT_EQ (drums.getState().getNumChildren(), 2) << action;
        EXPECT_TRUE (drums.isOpen()) << action;
    }

    libraryState->postSourceAction (SourceActionDetails::ContentsChanged);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return drums.getState().getNumChildren() == 0; }));
    EXPECT_FALSE (drums.isOpen());
    EXPECT_FALSE (synths.isOpen());
    // Closing removes what lies below the roots, but the two root nodes stay.
    EXPECT_EQ (node.getNumChildren(), 2);

    tree->openFolder (drums);
    libraryState->refreshStart();
    test::flushMessages();
    EXPECT_TRUE (drums.isOpen());
    libraryState->refreshEnd();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! drums.isOpen(); }));
    EXPECT_EQ (drums.getState().getNumChildren(), 0);
}

TEST_F (LibraryTreeStateTest, AFolderIsFoundInTheLoadedTreeOrElseFromTheDatabase)
{
    auto root = tree->getFolderForSource (libraryState->getSource (1));
    tree->openFolder (root);
    auto kicks = root.getChildren().front();
    tree->openFolder (kicks);

    auto found = tree->findFolderByPath (library.folderPaths.at (3));
    EXPECT_EQ (found.getState(), kicks.getChildren().front().getState());

    // Empties the loaded levels, so the same path can no longer be answered from the tree.
    tree->collapseAll();
    auto fromDatabase = tree->findFolderByPath (library.folderPaths.at (3));
    // The node built from the database is not attached to the tree, yet it still knows its full
    // ancestor chain.
    EXPECT_FALSE (fromDatabase.getState().isAChildOf (node));
    EXPECT_EQ (fromDatabase.getFolderId(), 3);
    EXPECT_EQ (fromDatabase.getFolderName(), library.folderPaths.at (3));
    EXPECT_EQ (fromDatabase.getAncestorIds(), (std::vector<int> { 3, 2, 1 }));

    // An unknown path gives id 0 and an empty name, but the state still has the folder type, so
    // reading properties from it works as usual.
    auto missing = tree->findFolderByPath ((folder / "Nowhere").getFullPathName());
    EXPECT_EQ (missing.getFolderId(), 0);
    EXPECT_TRUE (missing.getFolderName().isEmpty());
    EXPECT_TRUE (missing.getState().hasType (LibraryTreeState::Ids::LIBRARY_FOLDER));
}

} // namespace vexa
