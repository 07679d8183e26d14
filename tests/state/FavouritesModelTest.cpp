#include "state/FavouritesModel.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (FavouritesModel, CountsFavouritesInAGroupAsAllNoneOrHowMany)
{
    FavouritesModel none;
    EXPECT_EQ (none.countFavouritesIn ({ 1, 2 }), 0);
    EXPECT_EQ (none.countFavouritesIn ({}), 0);

    FavouritesModel model;
    model.add (1, false);
    model.add (2, false);

    struct Case { std::set<int> given; int expected; };
    const Case cases[] = {
        { { 1, 2 }, -1 }, { { 1 }, -1 }, { {}, -1 }, { { 3 }, 0 }, { { 1, 3 }, 1 }, { { 1, 2, 3 }, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (model.countFavouritesIn (c.given), c.expected) << c.given.size();
}

TEST (FavouritesModel, EveryChangeRecordsTheIdAndNotifiesWhenAsked)
{
    FavouritesModel model;
    EXPECT_EQ (model.getLastChangedId(), 0);

    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } listener;
    model.addChangeListener (&listener);

    model.add (5, true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.calls == 1; }));

    // Adding an id already present still counts as a change.
    model.add (5, true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.calls == 2; }));
    EXPECT_EQ (model.size(), 1);

    model.add (8, false);
    model.remove (5, false);
    test::pumpMessages();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (model.getLastChangedId(), 5);
    EXPECT_EQ (model.getIds(), (std::set<int> { 8 }));
    EXPECT_TRUE (model.contains (8));
    EXPECT_FALSE (model.contains (5));

    model.clear();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.calls == 3; }));
    EXPECT_EQ (model.getLastChangedId(), -1);
    EXPECT_TRUE (model.isEmpty());

    model.removeChangeListener (&listener);
}

} // namespace vexa
