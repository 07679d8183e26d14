/*
 * Drives an undo manager that watches a value tree and checks where it cuts its history into
 * transactions and how much of that history it keeps. Writes go to a root and its child through
 * the one manager, and pumping the message loop between them is what starts a new undo step. The
 * size tests take their limits from the class's own constants.
 */
#include "state/StateUndoManager.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    const juce::Identifier level { "level" };
    const juce::Identifier name { "name" };

    struct StateUndoManagerTest : ::testing::Test
    {
        StateUndoManagerTest() { undo.watch (root); }

        juce::ValueTree root { "ROOT" };
        // Made without the undo manager, so the fixture leaves nothing to undo before a test's
        // first write.
        juce::ValueTree child = root.getOrCreateChildWithName ("CHILD", nullptr);
        StateUndoManager undo;
    };
}

TEST_F (StateUndoManagerTest, TheWritesOfOneTurnOfTheMessageLoopAreOneStepBack)
{
    root.setProperty (level, 1, &undo);
    child.setProperty (name, "a", &undo);
    // Ends the turn; without it all four writes would share one transaction and the first undo
    // would take back everything.
    ASSERT_TRUE (test::flushMessages());

    root.setProperty (level, 2, &undo);
    child.setProperty (name, "b", &undo);
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), 2);
    EXPECT_EQ (undo.getNumTransactionsKept(), 2);

    ASSERT_TRUE (undo.undo());
    EXPECT_EQ ((int) root.getProperty (level), 1);
    EXPECT_EQ (child.getProperty (name).toString(), "a");

    ASSERT_TRUE (undo.undo());
    EXPECT_FALSE (root.hasProperty (level));
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (StateUndoManagerTest, ABurstWithinOneTurnIsCutAndOnlyAFewTransactionsAreKept)
{
    // Two properties in turn, so that no write folds into the one before it.
    const auto burst = [this] (int writes)
    {
        for (int i = 0; i < writes; ++i)
            (i % 2 == 0 ? root : child).setProperty (i % 2 == 0 ? level : name, i, &undo);
    };

    burst (StateUndoManager::maxActionsPerTransaction * (StateUndoManager::minTransactionsKept + 2));
    const auto units = undo.getNumberOfUnitsTakenUpByStoredCommands();

    burst (StateUndoManager::maxActionsPerTransaction * 40 + 17);

    EXPECT_LE (undo.getNumActionsInCurrentTransaction(), StateUndoManager::maxActionsPerTransaction);
    EXPECT_LE (undo.getNumTransactionsKept(), StateUndoManager::minTransactionsKept + 1);
    // Once the history is full, further writes may add no more than about one transaction's share
    // of units, however many follow.
    EXPECT_LE (undo.getNumberOfUnitsTakenUpByStoredCommands(), units + units / StateUndoManager::minTransactionsKept);
    EXPECT_TRUE (undo.canUndo());
}

TEST_F (StateUndoManagerTest, AddedAndRemovedChildrenCountAsWrites)
{
    // Each pass makes two writes, so the loop reaches six times the limit.
    for (int i = 0; i < StateUndoManager::maxActionsPerTransaction * 3; ++i)
    {
        juce::ValueTree added ("ADDED");
        root.appendChild (added, &undo);
        root.removeChild (added, &undo);
    }

    EXPECT_LE (undo.getNumActionsInCurrentTransaction(), StateUndoManager::maxActionsPerTransaction);
    EXPECT_GE (undo.getNumTransactionsKept(), 2);
}

} // namespace vexa
