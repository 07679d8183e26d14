#include "platform/LaterLoopTurn.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
// Turns of the message loop one at a time, as a host gives them, counting them.
struct Turns
{
    int count = 0;

    void runUntil (const std::function<bool()>& done, int maxTurns = 2000)
    {
        for (int i = 0; i < maxTurns && ! done(); ++i)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
            ++count;
            juce::Thread::sleep (1);
        }
    }
};
} // namespace

TEST (LaterLoopTurn, ACallThatComesDueWhileATurnRunsLongIsMadeOnceInALaterTurn)
{
    Turns turns;
    int calls = 0, calledInTurn = -1, askedInTurn = -1;
    LaterLoopTurn later ([&] { ++calls; calledInTurn = turns.count; });

    juce::MessageManager::callAsync ([&]
    {
        askedInTurn = turns.count;
        later.callAfter (5);
        // The turn outlasts the delay, and a message posted meanwhile keeps it going.
        juce::Thread::sleep (40);
        juce::MessageManager::callAsync ([] { juce::Thread::sleep (20); });
    });

    turns.runUntil ([&] { return calls > 0; });
    ASSERT_EQ (calls, 1);
    EXPECT_GT (calledInTurn, askedInTurn) << "made in the turn that asked";
    EXPECT_FALSE (later.isPending());

    turns.runUntil ([] { return false; }, 30);
    EXPECT_EQ (calls, 1);
}

TEST (LaterLoopTurn, ACancelledOrReplacedCallIsNotMade)
{
    int calls = 0;
    LaterLoopTurn later ([&] { ++calls; });

    later.callAfter (1);
    later.cancel();
    EXPECT_FALSE (later.isPending());
    test::runMessageLoopUntil ([] { return false; }, 50);
    EXPECT_EQ (calls, 0);

    later.callAfter (1);
    later.callAfter (5);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0; }));
    test::runMessageLoopUntil ([] { return false; }, 50);
    EXPECT_EQ (calls, 1);
}

// The loop makes the calls due in one pass from a copy it took first: a turn
// that an earlier call of the same pass destroyed (here, or a host thread
// that tore its owner down meanwhile) must not be made.
TEST (LaterLoopTurn, ATurnDestroyedByAnEarlierCallOfTheSamePassIsNotMade)
{
    // Kept in storage of the test's own, so that a call made on a destroyed
    // turn shows as a second call rather than as whatever freed memory does.
    alignas (LaterLoopTurn) unsigned char storage[2][sizeof (LaterLoopTurn)];
    LaterLoopTurn* turns[2] = {};
    bool destroyed[2] = {};
    int calls = 0;

    for (int i = 0; i < 2; ++i)
        turns[i] = new (storage[i]) LaterLoopTurn ([&, other = 1 - i]
        {
            ++calls;
            if (! destroyed[other])
            {
                turns[other]->~LaterLoopTurn();
                destroyed[other] = true;
            }
        });

    // Both come due while one message runs, so both wake the same pass.
    juce::MessageManager::callAsync ([&]
    {
        turns[0]->callAfter (1);
        turns[1]->callAfter (1);
        juce::Thread::sleep (20);
    });

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return calls > 0; }));
    test::runMessageLoopUntil ([] { return false; }, 50);
    EXPECT_EQ (calls, 1) << "a destroyed turn was made";

    for (int i = 0; i < 2; ++i)
        if (! destroyed[i])
            turns[i]->~LaterLoopTurn();
}

} // namespace vexa
