/*
 * Checks that a callable handed to runOnMessageThread has run by the time the call returns on the
 * message thread, and that one from a worker is left for the message loop.
 */
#include "platform/runOnMessageThread.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexa
{

TEST (RunOnMessageThread, RunsAtOnceOnTheMessageThread)
{
    bool ran = false;
    runOnMessageThread ([&] { ran = true; });
    EXPECT_TRUE (ran);
}

TEST (RunOnMessageThread, PostsFromOtherThreadsToTheMessageThread)
{
    std::atomic<bool> ranOnMessageThread { false };
    std::atomic<bool> returned { false };

    std::thread worker ([&]
    {
        runOnMessageThread ([&] { ranOnMessageThread = juce::MessageManager::existsAndIsCurrentThread(); });
        returned = true;
    });
    // No loop runs during this join, so a call that waited for its callable would hang here.
    worker.join();

    EXPECT_TRUE (returned);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ranOnMessageThread.load(); }));
}

} // namespace vexa
