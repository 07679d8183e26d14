/*
 * Holds the message thread off from a second thread, as a host's teardown call would, and checks
 * both outcomes: the lock is had while the loop is running, and given up after a time limit when
 * the message thread is blocked.
 */
#include "platform/MessageThreadExclusion.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexa
{

TEST (MessageThreadExclusion, NothingOnTheMessageThreadRunsWhileItIsHeld)
{
    // postedRanDuringCall starts as true, so the test fails if the host thread never gets to write
    // it.
    std::atomic<bool> posted { false }, postedRanDuringCall { true }, finished { false };

    std::thread host ([&]
    {
        MessageThreadExclusion exclusion;
        exclusion.acquire (5000);
        juce::MessageManager::callAsync ([&] { posted = true; });
        // Gives the loop time to run the message if the lock does not hold it back.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        postedRanDuringCall = posted.load();
        exclusion.release();
        finished = true;
    });

    // The loop must run before the join, or the lock could not be had.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return finished && posted; }));
    host.join();
    EXPECT_FALSE (postedRanDuringCall.load());
}

TEST (MessageThreadExclusion, AMessageThreadWaitingOnTheCallerOnlyDelaysTheTeardown)
{
    // The message thread joins the host thread without dispatching: the
    // lock can never be had, and the call still runs once the time is up.
    std::atomic<bool> ran { false };
    std::thread host ([&]
    {
        MessageThreadExclusion exclusion;
        exclusion.acquire (200);
        ran = ! exclusion.isHeld();
    });
    host.join();
    EXPECT_TRUE (ran.load());
    test::flushMessages();
}

TEST (MessageThreadExclusion, OnTheMessageThreadNothingIsTaken)
{
    MessageThreadExclusion exclusion;
    exclusion.acquire (0);
    EXPECT_FALSE (exclusion.isHeld()) << "the message thread needs no lock against itself";
}

} // namespace vexa
