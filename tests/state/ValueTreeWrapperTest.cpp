/*
 * Checks the wrapper that ties cached values to one value tree node: its change messages,
 * defaults, undo, replacement of content and XML text. The fixture joins a node, a wrapper with a
 * single cached property, an undo manager and a change counter. Tests write through the wrapper or
 * straight into the node, then let the counter settle and compare the number of messages, which is
 * a running total within a test.
 */
#include "state/ValueTreeWrapper.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    const juce::Identifier nodeType { "NODE" };
    const juce::Identifier level { "level" };
    const juce::Identifier name { "name" };

    struct OnePropertyState : ValueTreeWrapper
    {
        OnePropertyState (juce::ValueTree node, juce::UndoManager* um) : ValueTreeWrapper (std::move (node), um)
        {
            // The default 7 differs from the zero of an empty int, so reading 7 shows that it came
            // from here.
            value.referTo (state, level, undoManager, 7);
        }

        juce::CachedValue<int> value;
    };

    struct ValueTreeWrapperTest : ::testing::Test
    {
        // The order matters: the wrapper needs the undo manager and the node, the counter needs
        // the wrapper, and destruction runs the other way round.
        juce::UndoManager undoManager;
        juce::ValueTree node { nodeType };
        OnePropertyState wrapper { node, &undoManager };
        test::ChangeCounter changes { wrapper };
    };
}

TEST_F (ValueTreeWrapperTest, SeveralWritesOfItsOwnPropertiesArriveAsOneMessage)
{
    wrapper.value = 1;
    wrapper.value = 2;
    // No cached value is bound to this property, but it belongs to the wrapper's own node and so
    // counts as its change.
    node.setProperty (name, "x", nullptr);

    EXPECT_EQ (changes.settle(), 1);
    EXPECT_EQ (wrapper.value.get(), 2);
}

TEST_F (ValueTreeWrapperTest, ChildrenAndTheirPropertiesSendNothing)
{
    juce::ValueTree child { "CHILD" };
    node.appendChild (child, &undoManager);
    child.setProperty (level, 3, &undoManager);
    node.appendChild (juce::ValueTree { "OTHER" }, &undoManager);
    node.moveChild (0, 1, &undoManager);
    node.removeChild (child, &undoManager);

    EXPECT_EQ (changes.settle(), 0);
}

TEST_F (ValueTreeWrapperTest, AnAbsentPropertyReadsItsDefaultAndWritingTheDefaultStoresIt)
{
    EXPECT_EQ (wrapper.value.get(), 7);
    EXPECT_FALSE (node.hasProperty (level));

    // The value equals what is already read, but the property is absent, so the write is not
    // skipped.
    wrapper.value = 7;

    EXPECT_TRUE (node.hasProperty (level));
    EXPECT_EQ (changes.settle(), 1);
}

TEST_F (ValueTreeWrapperTest, RewritingTheHeldValueWritesAndSendsNothing)
{
    wrapper.value = 3;
    ASSERT_EQ (changes.settle(), 1);
    // With the history emptied, anything undoable at the end could only come from the second
    // write.
    undoManager.clearUndoHistory();

    wrapper.value = 3;

    EXPECT_EQ (changes.settle(), 1);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (ValueTreeWrapperTest, WritesGoThroughTheUndoManager)
{
    undoManager.beginNewTransaction();
    wrapper.value = 11;
    undoManager.undo();

    EXPECT_EQ (wrapper.value.get(), 7);
    // Undo removes the property instead of storing 7, because it was absent before the write.
    EXPECT_FALSE (node.hasProperty (level));
}

TEST_F (ValueTreeWrapperTest, AssignReplacesTheContentButKeepsTheNode)
{
    node.setProperty (name, "old", nullptr);
    node.appendChild (juce::ValueTree { "OLD_CHILD" }, nullptr);

    juce::ValueTree loaded { nodeType };
    loaded.setProperty (level, 42, nullptr);
    juce::ValueTree loadedChild { "NEW_CHILD" };
    loadedChild.appendChild (juce::ValueTree { "GRANDCHILD" }, nullptr);
    loaded.appendChild (loadedChild, nullptr);

    // A second handle to the same node: had assign() swapped the wrapper's node for another, this
    // one would still show the old content.
    const juce::ValueTree holder = node;
    undoManager.beginNewTransaction();
    wrapper.assign (loaded);

    EXPECT_EQ (wrapper.value.get(), 42);
    EXPECT_FALSE (holder.hasProperty (name));
    ASSERT_EQ (holder.getNumChildren(), 1);
    EXPECT_EQ (holder.getChild (0).getType().toString(), "NEW_CHILD");
    EXPECT_EQ (holder.getChild (0).getNumChildren(), 1);
    EXPECT_NE (holder.getChild (0), loadedChild) << "children are deep copies";
    EXPECT_GE (changes.settle(), 1);

    // A single undo must bring back both the old property and the old child, so assign() has to
    // record all its steps in one transaction.
    undoManager.undo();
    EXPECT_EQ (wrapper.value.get(), 7);
    EXPECT_EQ (holder.getProperty (name).toString(), "old");
    EXPECT_EQ (holder.getChild (0).getType().toString(), "OLD_CHILD");
}

TEST_F (ValueTreeWrapperTest, AssigningItsOwnNodeKeepsItsChildren)
{
    node.setProperty (level, 5, nullptr);
    node.appendChild (juce::ValueTree { "CHILD" }, nullptr);

    // Source and target are the same node here, so clearing the target before copying would lose
    // the content.
    wrapper.assign (node);

    EXPECT_EQ (wrapper.value.get(), 5);
    EXPECT_EQ (node.getNumChildren(), 1);
}

TEST_F (ValueTreeWrapperTest, XmlTextHasTheDeclarationAndWindowsLineEnds)
{
    node.setProperty (level, 5, nullptr);

    const auto xml = wrapper.toXmlString();

    EXPECT_TRUE (xml.startsWith ("<?xml"));
    EXPECT_TRUE (xml.contains ("\r\n"));
    EXPECT_TRUE (xml.contains ("<NODE level=\"5\"/>"));
}

TEST (ValueTreeWrapper, XmlTextOfAnInvalidNodeIsEmpty)
{
    // Neither a node nor an undo manager: construction has to work with both missing.
    OnePropertyState wrapper { juce::ValueTree(), nullptr };
    EXPECT_EQ (wrapper.toXmlString(), juce::String());
}

TEST_F (ValueTreeWrapperTest, AListenerAddedWithNotifyHearsOnceAtOnce)
{
    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } listener;

    wrapper.addListenerAndNotify (&listener);
    test::flushMessages();
    // The listener is local to the test while the wrapper lives on in the fixture, so it must be
    // taken off before it goes out of scope.
    wrapper.removeChangeListener (&listener);

    EXPECT_EQ (listener.calls, 1);
}

} // namespace vexa
