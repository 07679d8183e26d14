/*
 * Tests how results posted to a broadcaster reach its listeners: a post from another thread is
 * held until the message loop is flushed, then handed to the listeners newest first. The recorders
 * of a test share one log and write their name plus the file id into it, so the order of calls
 * across listeners can be compared as a single list of strings.
 */
#include "database/AnalysisResultBroadcaster.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vexa
{

namespace
{
    struct Recorder : AnalysisResultListener
    {
        Recorder (std::string n, std::vector<std::string>& l) : name (std::move (n)), log (l) {}

        void analysisResultReceived (const AnalysisResult& result) override
        {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            log.push_back (name + std::to_string (result.fileId));

            // Runs after the entry is logged, so a listener that removes itself here still shows
            // up for the result it is handling.
            if (onReceive)
                onReceive();
        }

        std::string name;
        std::vector<std::string>& log;
        std::function<void()> onReceive;
    };

    AnalysisResult resultFor (int fileId)
    {
        AnalysisResult r;
        r.fileId = fileId;
        return r;
    }
}

TEST (AnalysisResultBroadcaster, DeliversPostedResultsInOrderToTheNewestListenerFirst)
{
    AnalysisResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log }, b { "b", log };
    broadcaster.addListener (&a);
    broadcaster.addListener (&b);
    // Neither the repeated listener nor the null one counts, and adding a again does not make it
    // the newest: b still comes first below.
    broadcaster.addListener (&a);
    broadcaster.addListener (nullptr);
    EXPECT_EQ (broadcaster.getNumListeners(), 2);

    std::thread poster ([&] {
        broadcaster.post (resultFor (1));
        broadcaster.post (resultFor (2));
    });
    // Both posts are finished here, so an empty log shows that posting itself calls no listener.
    poster.join();
    EXPECT_TRUE (log.empty());

    test::flushMessages();
    EXPECT_EQ (log, (std::vector<std::string> { "b1", "a1", "b2", "a2" }));
}

TEST (AnalysisResultBroadcaster, AResultPostedWhileNobodyListensIsDropped)
{
    AnalysisResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log };

    broadcaster.post (resultFor (1));
    // The listener is in place before the flush, so the empty log means the result was dropped
    // when posted, not held for whoever comes later.
    broadcaster.addListener (&a);
    test::flushMessages();

    EXPECT_TRUE (log.empty());
}

TEST (AnalysisResultBroadcaster, AListenerMayRemoveItselfDuringDelivery)
{
    AnalysisResultBroadcaster broadcaster;
    std::vector<std::string> log;
    Recorder a { "a", log }, b { "b", log };
    // As the newest, b is called first and leaves in the middle of the round: a must still get
    // result 1, and b must miss result 2 although it was posted before b left.
    b.onReceive = [&] { broadcaster.removeListener (&b); };
    broadcaster.addListener (&a);
    broadcaster.addListener (&b);

    broadcaster.post (resultFor (1));
    broadcaster.post (resultFor (2));
    test::flushMessages();

    EXPECT_EQ (log, (std::vector<std::string> { "b1", "a1", "a2" }));

    // No flush follows: sendNow has called the listener by the time it returns.
    broadcaster.sendNow (resultFor (3));
    EXPECT_EQ (log.back(), "a3");
}

} // namespace vexa
