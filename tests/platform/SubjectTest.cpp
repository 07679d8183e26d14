/*
 * Exercises callbacks held through Subscription handles, which end when unsubscribed, destroyed or
 * assigned over. Callbacks run in the order they subscribed, may drop themselves or a later one
 * while a publish is under way, and a handle may outlive its subject.
 */
#include "platform/Subject.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (Subject, PublishesToEveryLiveSubscriberInOrder)
{
    Subject<int> subject;
    std::vector<std::string> seen;

    auto a = subject.subscribe ([&] (int v) { seen.push_back ("a" + std::to_string (v)); });
    auto b = subject.subscribe ([&] (int v) { seen.push_back ("b" + std::to_string (v)); });

    subject.publish (1);
    b.unsubscribe();
    subject.publish (2);

    EXPECT_EQ (seen, (std::vector<std::string> { "a1", "b1", "a2" }));
    EXPECT_FALSE (b.isSubscribed());
    EXPECT_EQ (subject.getNumSubscribers(), 1u);
}

TEST (Subject, SubscriptionEndsWhenDestroyedOrMovedOver)
{
    Subject<int> subject;
    int calls = 0;

    {
        auto s = subject.subscribe ([&] (int) { ++calls; });
        subject.publish (0);
    }
    subject.publish (0);
    EXPECT_EQ (calls, 1);

    auto first = subject.subscribe ([&] (int) { calls += 10; });
    // Assigning over the handle drops the +10 callback, so the publish adds 100 to the 1 already
    // counted.
    first = subject.subscribe ([&] (int) { calls += 100; });
    subject.publish (0);
    EXPECT_EQ (calls, 101);
}

TEST (Subject, UnsubscribingDuringAPublishIsSafe)
{
    Subject<int> subject;
    Subscription second;
    int secondCalls = 0;
    int firstCalls = 0;

    auto first = subject.subscribe ([&] (int)
    {
        ++firstCalls;
        second.unsubscribe();   // a later subscriber leaves mid-publish
    });
    second = subject.subscribe ([&] (int) { ++secondCalls; });

    // Declared before it is assigned, because the callback holds the handle by reference.
    Subscription self;
    self = subject.subscribe ([&] (int) { self.unsubscribe(); });   // and one removes itself

    subject.publish (1);
    subject.publish (2);

    EXPECT_EQ (firstCalls, 2);
    // The first callback runs earlier in publish (1) and removes this one before its turn, so it
    // is never called.
    EXPECT_EQ (secondCalls, 0);
    EXPECT_EQ (subject.getNumSubscribers(), 1u);
}

TEST (Subject, SubscriptionMayOutliveItsSubject)
{
    Subscription s;
    {
        Subject<int> subject;
        s = subject.subscribe ([] (int) {});
    }
    s.unsubscribe();
    EXPECT_FALSE (s.isSubscribed());
}

} // namespace vexa
