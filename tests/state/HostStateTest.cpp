/*
 * Checks the host settings kept in a ValueTree node, namely tempo, launch quantum and the link
 * choice, along with the flags that live only in memory. Settings written through HostState land
 * in the node, whereas linkActive is read from it once, at construction, and then decides whether
 * a launch can be pending or quantised. A test that needs link therefore prepares the node before
 * it builds the state.
 */
#include "state/HostState.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // Holds what a HostState refers to, so both outlive it. The state itself is built in each
    // test, because some have to set properties on the node first.
    struct HostStateTest : ::testing::Test
    {
        juce::UndoManager undoManager;
        juce::ValueTree node { HostState::Ids::HOST };
    };
}

TEST_F (HostStateTest, DottedAndTripletQuantaAreStoredScaledAndReadBackAsTheirBase)
{
    HostState host { node, &undoManager };

    struct Case
    {
        bool dotted;
        bool triplet;
        float stored;
    };

    // The stored number is the quantum times a factor: 1 beat dotted is stored as 1.5 and read
    // back as 1.5 / 1.5 = 1. With both flags set the dotted factor is used, yet both flags read
    // back as true.
    for (const auto& c : { Case { true, false, 1.5f }, Case { false, true, 2.0f / 3.0f }, Case { true, true, 1.5f },
                           Case { false, false, 1.0f } })
    {
        host.setLaunchQuantise ({ c.dotted, c.triplet, 1.0f });

        EXPECT_FLOAT_EQ (host.launchQuantise.get(), c.stored);
        const auto read = host.getLaunchQuantise();
        EXPECT_EQ (read.dotted, c.dotted);
        EXPECT_EQ (read.triplet, c.triplet);
        EXPECT_FLOAT_EQ (read.beats, 1.0f);
    }
}

TEST_F (HostStateTest, AFreshStateQuantisesToAWholeNoteAt120)
{
    HostState host { node, &undoManager };

    EXPECT_EQ (host.tempo.get(), 120.0);
    const auto q = host.getLaunchQuantise();
    EXPECT_FALSE (q.dotted || q.triplet);
    EXPECT_EQ (q.beats, 4.0f);

    const auto options = host.getLaunchQuantiseOptions();
    ASSERT_EQ (options.size(), 8u);
    EXPECT_EQ (options[4].label, "1/1");
    // Beats are quarter notes, so a whole note is 4, the same as the default quantum above.
    EXPECT_EQ (options[4].beats, 4.0f);
    EXPECT_EQ (options.front().label, "1/16");
    EXPECT_EQ (options.back().label, "8/1");
}

TEST_F (HostStateTest, TempoChangesAreNotUndoableAndAnUnchangedTempoIsSilent)
{
    HostState host { node, &undoManager };
    test::ChangeCounter changes { host };

    // 120 is already the default, so nothing is written and the node does not even gain the
    // property.
    host.setTempo (120.0);
    EXPECT_FALSE (node.hasProperty (HostState::Ids::tempo));
    EXPECT_EQ (changes.settle(), 0);

    host.setTempo (93.0);
    EXPECT_EQ (node.getProperty (HostState::Ids::tempo), juce::var (93.0));
    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (changes.settle(), 1);
}

TEST_F (HostStateTest, LinkIsTakenOnceAtConstructionAndGatesQuantisedLaunches)
{
    node.setProperty (HostState::Ids::useLink, true, nullptr);
    HostState host { node, &undoManager };

    EXPECT_TRUE (host.isLaunchQuantised());
    host.setLaunchPending (true);
    EXPECT_TRUE (host.launchPending);

    // A quantum of zero turns quantising off even while link is active.
    host.launchQuantise = 0.0f;
    EXPECT_FALSE (host.isLaunchQuantised());

    juce::ValueTree loaded { HostState::Ids::HOST };
    loaded.setProperty (HostState::Ids::useLink, false, nullptr);
    host.assign (loaded);
    // The loaded node says false, but linkActive keeps the value from construction.
    EXPECT_TRUE (host.linkActive);
}

TEST_F (HostStateTest, WithoutLinkNoLaunchIsEverPending)
{
    HostState host { node, &undoManager };
    // Comes too late to have an effect, since the constructor has already read the setting.
    host.useLink = true;

    host.setLaunchPending (true);

    EXPECT_FALSE (host.linkActive);
    EXPECT_FALSE (host.launchPending);
    EXPECT_FALSE (host.isLaunchQuantised());
}

TEST_F (HostStateTest, ResetLeavesTheInMemoryFlags)
{
    node.setProperty (HostState::Ids::useLink, true, nullptr);
    HostState host { node, &undoManager };
    host.setLaunchPending (true);

    host.reset();

    // useLink lives in the node and returns to its default, while the two flags below are kept
    // outside it.
    EXPECT_FALSE (host.useLink.get());
    EXPECT_TRUE (host.linkActive);
    EXPECT_TRUE (host.launchPending);
    EXPECT_EQ (host.getLaunchQuantiseOptions().size(), 8u);
}

} // namespace vexa
