/*
 * Pins down how a broadcaster queues notices and calls its listeners on the message thread: their
 * order, the merging of repeated requests, list changes during delivery, and removal from other
 * threads. Listeners record what they get, often in a shared log, and the tests post, run the
 * waiting messages and compare. The last two tests race removeListener against a running call,
 * which it has to wait for.
 */
#include "platform/AsyncBroadcaster.h"
#include "state/AnalysisResultListener.h"
#include "state/TreeStructureListener.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace vexa
{

namespace
{
    // Logs its name and the file id, so "b1" means that b received notice 1, and sharing one log
    // shows the order across listeners. The log has no lock because calls arrive on the message
    // thread, which each call checks.
    struct Recorder : AnalysisResultListener
    {
        Recorder (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}

        void analysisResultReceived (const AnalysisResult& result) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            log.push_back (name + std::to_string (result.fileId));

            // Runs after the entry is logged, so a hook that looks at the log finds its own call
            // already there.
            if (onReceive)
                onReceive();
        }

        std::string name;
        std::vector<std::string>& log;
        std::function<void()> onReceive;
    };

    struct TreeCounter : TreeStructureListener
    {
        void treeStructureChanged() override { ++calls; }
        int calls = 0;
    };

    using ResultBroadcaster = AsyncBroadcaster<AnalysisResultListener>;
    constexpr auto received = &AnalysisResultListener::analysisResultReceived;

    AnalysisResult resultFor (int fileId)
    {
        AnalysisResult r;
        r.fileId = fileId;
        return r;
    }
}

TEST (AsyncBroadcaster, DeliversPostedNoticesInOrderToTheNewestListenerFirst)
{
    ResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log }, b { "b", log };
    broadcaster.addListener (&a);
    broadcaster.addListener (&b);
    // Adding a again must neither count twice nor move it: were it moved to the end, it would be
    // called before b. The null is ignored as well, which leaves two listeners.
    broadcaster.addListener (&a);
    broadcaster.addListener (nullptr);
    EXPECT_EQ (broadcaster.getNumListeners(), 2);

    std::thread poster ([&] {
        broadcaster.post (received, resultFor (1));
        broadcaster.post (received, resultFor (2));
    });
    poster.join();
    // Both posts have returned by now, so the empty log shows that posting does not call listeners
    // on the posting thread.
    EXPECT_TRUE (log.empty());

    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (log, (std::vector<std::string> { "b1", "a1", "b2", "a2" }));
}

TEST (AsyncBroadcaster, ANoticePostedWhileNobodyListensIsDropped)
{
    ResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log };

    // Whether anyone listens is decided when the notice is posted: a is registered before the
    // messages run and still hears nothing.
    broadcaster.post (received, resultFor (1));
    broadcaster.addListener (&a);
    ASSERT_TRUE (test::flushMessages());

    EXPECT_TRUE (log.empty());
}

TEST (AsyncBroadcaster, AListenerMayRemoveItselfDuringDelivery)
{
    ResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log }, b { "b", log };
    // Being the newest, b is called first and shrinks the list in the middle of a delivery. That
    // must not skip a for notice 1, and b must not get notice 2 although it was still registered
    // when that was posted.
    b.onReceive = [&] { broadcaster.removeListener (&b); };
    broadcaster.addListener (&a);
    broadcaster.addListener (&b);

    broadcaster.post (received, resultFor (1));
    broadcaster.post (received, resultFor (2));
    ASSERT_TRUE (test::flushMessages());

    EXPECT_EQ (log, (std::vector<std::string> { "b1", "a1", "a2" }));

    // Delivers before it returns, so the log can be read without running any messages.
    broadcaster.sendNow (received, resultFor (3));
    EXPECT_EQ (log.back(), "a3");
}

TEST (AsyncBroadcaster, AListenerMayPostAndAddDuringDeliveryAndOrderHolds)
{
    ResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log }, late { "late", log };
    a.onReceive = [&]
    {
        // Limits the hook to the first notice. Without it every delivery to a would post another
        // one and the queue would never drain.
        if (log.size() == 1)
        {
            broadcaster.addListener (&late);
            // Joins the queue behind notice 2, which is already waiting, so it arrives last
            // instead of nesting inside the current delivery.
            broadcaster.post (received, resultFor (3));
        }
    };
    broadcaster.addListener (&a);

    broadcaster.post (received, resultFor (1));
    broadcaster.post (received, resultFor (2));
    ASSERT_TRUE (test::flushMessages());

    // The listener added during the first notice hears from the next one on.
    EXPECT_EQ (log, (std::vector<std::string> { "a1", "late2", "a2", "late3", "a3" }));
    broadcaster.removeListener (&late);
}

TEST (AsyncBroadcaster, ABurstOfPostOnceArrivesOnce)
{
    AsyncBroadcaster<TreeStructureListener> broadcaster;
    TreeCounter first, second;
    broadcaster.addListener (&first);
    broadcaster.addListener (&second);

    // Three requests made before any message runs merge into one delivery, which still reaches
    // both listeners.
    for (int i = 0; i < 3; ++i)
        broadcaster.postOnce (&TreeStructureListener::treeStructureChanged);

    EXPECT_EQ (first.calls, 0);
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);

    // Once delivered, the next request is a new notice.
    broadcaster.postOnce (&TreeStructureListener::treeStructureChanged);
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (first.calls, 2);

    broadcaster.removeListener (&first);
    broadcaster.removeListener (&second);
    broadcaster.postOnce (&TreeStructureListener::treeStructureChanged);
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (first.calls, 2);
}

TEST (AsyncBroadcaster, NoticesStillWaitingWhenTheBroadcasterGoesAreDropped)
{
    std::vector<std::string> log;
    Recorder a { "a", log };
    auto broadcaster = std::make_unique<ResultBroadcaster>();
    broadcaster->addListener (&a);

    broadcaster->post (received, resultFor (1));
    // Notice 1 is still queued here. Running the messages afterwards gives it the chance to
    // arrive, and it must not reach a, which is still alive.
    broadcaster.reset();
    ASSERT_TRUE (test::flushMessages());

    EXPECT_TRUE (log.empty());
}

TEST (AsyncBroadcaster, RemovalOnAnotherThreadWaitsForTheCallInProgress)
{
    ResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log };
    std::atomic<bool> removerStarted { false }, removed { false };
    // Starts as true so that the test fails if the callback never gets as far as setting it.
    bool removedDuringCall = true;
    std::thread remover;

    a.onReceive = [&]
    {
        // A second call must not assign to a thread that is still joinable, as that would
        // terminate the program.
        if (remover.joinable())
            return;

        remover = std::thread ([&]
        {
            removerStarted = true;
            broadcaster.removeListener (&a);
            removed = true;
        });

        // Otherwise the 200 ms could pass before the remover even ran, and a removal not yet
        // finished would mean nothing.
        while (! removerStarted)
            std::this_thread::yield();

        // Some time for the removal to finish, which it must not while the
        // listener is still inside this call.
        removedDuringCall = test::waitUntil ([&] { return removed.load(); }, 200);
    };
    broadcaster.addListener (&a);

    broadcaster.post (received, resultFor (1));
    ASSERT_TRUE (test::flushMessages());
    // Joined only after delivery: joining inside the callback would deadlock, as the removal waits
    // for that callback to return.
    remover.join();

    EXPECT_FALSE (removedDuringCall);
    EXPECT_TRUE (removed);
    EXPECT_EQ (broadcaster.getNumListeners(), 0);

    broadcaster.post (received, resultFor (2));
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (log, (std::vector<std::string> { "a1" }));
}

TEST (AsyncBroadcaster, ListenersLeavingOnWorkerThreadsDuringTheirCallsAreNeverCalledAfterRemoval)
{
    // Each listener is kept in memory but counts as gone once its removal
    // returned: a call still running or starting after that is the fault.
    struct Leaving : AnalysisResultListener
    {
        void analysisResultReceived (const AnalysisResult&) override
        {
            // Set first, so that the worker starts removing while this call is still spinning
            // below.
            entered = true;

            // Long enough for the worker to try removing this listener meanwhile.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (200);

            while (std::chrono::steady_clock::now() < until)
                std::this_thread::yield();

            // Read at the end of the call, so a removal that returned while the call was running
            // is counted too.
            if (removed.load())
                ++(*callsAfterRemoval);
        }

        std::atomic<bool> entered { false }, removed { false };
        std::atomic<int>* callsAfterRemoval = nullptr;
    };

    ResultBroadcaster broadcaster;
    std::atomic<int> callsAfterRemoval { 0 }, finished { 0 }, removedMidCall { 0 };
    std::atomic<bool> deliveriesOver { false };

    constexpr int workers = 4, rounds = 50;
    std::vector<std::thread> threads;

    for (int w = 0; w < workers; ++w)
        threads.emplace_back ([&]
        {
            // Keeps removed listeners allocated, so a late call would read a valid flag instead of
            // freed memory. Growing the vector moves the pointers, not the listeners, so the
            // reference taken below stays good.
            std::vector<std::unique_ptr<Leaving>> kept;

            for (int i = 0; i < rounds; ++i)
            {
                auto& listener = *kept.emplace_back (std::make_unique<Leaving>());
                listener.callsAfterRemoval = &callsAfterRemoval;
                broadcaster.addListener (&listener);
                broadcaster.post (received, resultFor (i));

                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);

                while (! listener.entered.load() && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::yield();

                if (listener.entered.load())
                    ++removedMidCall;

                broadcaster.removeListener (&listener);
                // Set only once the removal has returned. Any earlier, a call that the removal is
                // rightly waiting for would count as late.
                listener.removed = true;
            }

            ++finished;

            // Kept until every delivery is over.
            while (! deliveriesOver.load())
                std::this_thread::yield();
        });

    // The workers wait for calls that only this thread's message loop can deliver, so the loop has
    // to run before they are joined.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return finished.load() == workers; }, 30000));
    EXPECT_TRUE (test::flushMessages());
    deliveriesOver = true;

    for (auto& t : threads)
        t.join();

    // All 4 x 50 = 200 removals must have followed a call that had begun. Had workers given up
    // after 5 seconds, a count of zero late calls would prove little.
    EXPECT_EQ (removedMidCall.load(), workers * rounds);
    EXPECT_EQ (callsAfterRemoval.load(), 0);
    EXPECT_EQ (broadcaster.getNumListeners(), 0);
}

} // namespace vexa
