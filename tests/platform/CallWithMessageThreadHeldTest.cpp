#include "platform/callWithMessageThreadHeld.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vexa
{

TEST (CallWithMessageThreadHeld, NothingOnTheMessageThreadRunsBesideTheCall)
{
    std::atomic<bool> posted { false }, postedRanDuringCall { true }, finished { false };

    std::thread host ([&]
    {
        callWithMessageThreadHeld ([&]
        {
            juce::MessageManager::callAsync ([&] { posted = true; });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            postedRanDuringCall = posted.load();
        }, 5000);
        finished = true;
    });

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return finished && posted; }));
    host.join();
    EXPECT_FALSE (postedRanDuringCall.load());
}

TEST (CallWithMessageThreadHeld, AMessageThreadWaitingOnTheCallerOnlyDelaysIt)
{
    // The message thread joins the host thread without dispatching: the
    // lock can never be had, and the call still runs once the time is up.
    std::atomic<bool> ran { false };
    std::thread host ([&] { callWithMessageThreadHeld ([&] { ran = true; }, 200); });
    host.join();
    EXPECT_TRUE (ran.load());
    test::flushMessages();
}

TEST (CallWithMessageThreadHeld, OnTheMessageThreadItJustRuns)
{
    bool ran = false;
    callWithMessageThreadHeld ([&] { ran = true; }, 0);
    EXPECT_TRUE (ran);
}

} // namespace vexa
