/*
 * Asks questions that run on a background thread and checks which answers come back on the message
 * thread. The tests play the owner: they ask, replace, forget or destroy, then run the message
 * loop, since answers are delivered there. Waiting for a counter that the question raises on entry
 * fixes the moment at which it is replaced or dropped. Those counters are atomic because two
 * threads touch them; the answers are plain values.
 */
#include "platform/LatestAnswerThread.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace vexa
{

namespace
{
    // A question that waits on the thread until the test lets it finish.
    struct Gate
    {
        std::atomic<bool> open { false };
        std::atomic<int> entered { 0 };

        // The question keeps a pointer to this gate, so the gate has to stay alive until the
        // question has returned.
        std::function<std::optional<int> (const StopToken&)> question (int value)
        {
            return [this, value] (const StopToken&) -> std::optional<int>
            {
                // Raised before the wait, so the test can tell that the question is running while
                // it is still held.
                ++entered;
                while (! open.load())
                    std::this_thread::yield();
                return value;
            };
        }
    };
}

TEST (LatestAnswerThread, AnswersOnTheMessageThreadOnlyTheLatestQuestion)
{
    LatestAnswerThread thread;
    Gate gate;
    std::vector<int> answers;
    std::vector<bool> onMessageThread;
    const auto note = [&] (int value)
    {
        answers.push_back (value);
        onMessageThread.push_back (juce::MessageManager::existsAndIsCurrentThread());
    };

    thread.ask<int> (gate.question (1), note);
    // Without this wait question 1 could be replaced before it started, and the count of entered
    // questions below would be 1 instead of 2.
    ASSERT_TRUE (test::waitUntil ([&] { return gate.entered.load() == 1; }));
    // Asked while the first runs: both replace it, the last one is asked after it.
    thread.ask<int> (gate.question (2), note);
    thread.ask<int> (gate.question (3), note);
    EXPECT_TRUE (thread.isBusy());
    // Opened only after both replacements are in, so question 1 cannot finish while it is still
    // the latest.
    gate.open = true;

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! thread.isBusy(); }));
    ASSERT_TRUE (test::flushMessages());
    // Question 1 ran to its end, but its answer was dropped because others had replaced it; 2
    // never started.
    EXPECT_EQ (answers, std::vector<int> ({ 3 }));
    EXPECT_EQ (onMessageThread, std::vector<bool> ({ true }));
    EXPECT_EQ (gate.entered.load(), 2) << "the replaced questions in between are never asked";
}

TEST (LatestAnswerThread, AForgottenOrDestroyedQuestionIsNeverAnswered)
{
    int answers = 0;
    {
        LatestAnswerThread thread;
        thread.ask<int> ([] (const StopToken&) { return std::optional<int> (1); }, [&] (int) { ++answers; });
        // No loop turn lies between asking and forgetting, so the answer cannot have been
        // delivered yet, even if the question has already run.
        thread.forget();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! thread.isBusy(); }));

        // Forgotten, then asked again: that one is answered.
        thread.ask<int> ([] (const StopToken&) { return std::optional<int> (2); }, [&] (int value) { answers += value; });
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! thread.isBusy(); }));
        // A forgotten answer that still came through would make this 3.
        EXPECT_EQ (answers, 2);

        // The block ends with this question open; its answer would turn 2 into 7.
        thread.ask<int> ([] (const StopToken&) { return std::optional<int> (5); }, [&] (int value) { answers += value; });
    }

    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (answers, 2) << "an answer after the thread's owner went";
}

// A question nobody waits for any more (replaced, forgotten, or its owner
// gone) is asked to stop, and one that stops half way gives no answer.
TEST (LatestAnswerThread, AQuestionNobodyWaitsForIsAskedToStopAndAStoppedOneIsNeverAnswered)
{
    std::atomic<int> entered { 0 }, stopped { 0 };
    // Ends with no answer once stopped. The ten-second limit turns a missing stop into a failed
    // check instead of a hang: it then answers 1 and stopped is not raised.
    const auto untilStopped = [&] (const StopToken& stop) -> std::optional<int>
    {
        ++entered;
        test::waitUntil ([&] { return stop.isStopped(); }, 10000);

        if (! stop.isStopped())
            return 1;

        ++stopped;
        return std::nullopt;
    };
    std::vector<int> answers;
    const auto note = [&] (int value) { answers.push_back (value); };

    {
        LatestAnswerThread thread;
        thread.ask<int> (untilStopped, note);
        // A question replaced before it starts is not asked at all, so it has to be running for
        // the stop to be seen.
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load() == 1; }));
        thread.ask<int> ([] (const StopToken&) { return std::optional<int> (2); }, note);
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! thread.isBusy(); }));
        EXPECT_EQ (stopped.load(), 1) << "a replaced question ran to its end";
        EXPECT_EQ (answers, std::vector<int> ({ 2 }));

        thread.ask<int> (untilStopped, note);
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load() == 2; }));
        thread.forget();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! thread.isBusy(); }));
        EXPECT_EQ (stopped.load(), 2) << "a forgotten question ran to its end";

        thread.ask<int> (untilStopped, note);
        // The block ends while this question runs, which leaves the stopping to the thread's
        // destructor.
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load() == 3; }));
    }

    // Read straight after the block with no wait, so the destructor must have returned only after
    // the question did.
    EXPECT_EQ (stopped.load(), 3) << "the owner waited for its question to end";
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (answers, std::vector<int> ({ 2 }));
}

} // namespace vexa
