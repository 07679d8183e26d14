#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <functional>

namespace vexa
{

namespace
{
// A pipe whose read end the message loop watches; each call drains it and is counted.
struct WatchedPipe
{
    WatchedPipe() { EXPECT_EQ (pipe2 (ends, O_NONBLOCK | O_CLOEXEC), 0); }

    ~WatchedPipe()
    {
        if (watching)
            juce::LinuxEventLoop::unregisterFdCallback (ends[0]);
        close (ends[0]);
        close (ends[1]);
    }

    void watch (std::function<void()> then = {})
    {
        juce::LinuxEventLoop::registerFdCallback (ends[0], [this, then] (int)
        {
            drain();
            ++calls;
            if (then)
                then();
        });
        watching = true;
    }

    void fill()
    {
        const char byte = 1;
        EXPECT_EQ (write (ends[1], &byte, 1), 1);
    }

    void drain()
    {
        char bytes[64];
        while (read (ends[0], bytes, sizeof bytes) > 0)
        {
        }
    }

    int ends[2] {};
    int calls = 0;
    bool watching = false;
};
} // namespace

// A callback that runs a loop of its own (a menu shown modally from a click)
// makes the message loop dispatch again inside it. Once it returns, the outer
// dispatch goes on with what it had found ready, not with the inner one's list.
TEST (NestedMessageLoop, ADispatchGoesOnWithWhatItFoundAfterACallbackRanALoopOfItsOwn)
{
    auto* messages = juce::MessageManager::getInstance();

    // Many ready at once first, so the inner dispatch reuses the storage the outer one iterates.
    {
        std::array<WatchedPipe, 8> many;
        for (auto& pipe : many)
        {
            pipe.watch();
            pipe.fill();
        }
        messages->runDispatchLoopUntil (50);
        for (auto& pipe : many)
            ASSERT_EQ (pipe.calls, 1);
    }

    WatchedPipe first, second, inner, innerToo;
    second.watch();
    inner.watch();
    innerToo.watch();
    first.watch ([&]
    {
        // The inner loop meets only what this callback makes ready.
        second.drain();
        inner.fill();
        innerToo.fill();
        messages->runDispatchLoopUntil (50);
    });

    first.fill();
    second.fill();
    messages->runDispatchLoopUntil (100);

    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1) << "the outer dispatch lost a callback it had found ready";
    EXPECT_EQ (inner.calls, 1);
    EXPECT_EQ (innerToo.calls, 1) << "the outer dispatch called from the inner one's list";
}

} // namespace vexa
