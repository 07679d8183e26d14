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

} // namespace vexa
