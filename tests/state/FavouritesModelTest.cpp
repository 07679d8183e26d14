/*
 * Checks a set of favourite file ids together with its two ways of telling others about changes: a
 * change broadcast with a last-changed id, and a listener that is told each id. Edits update the
 * set at once, while the notices wait for the message thread, so the tests run the message loop
 * before looking at them.
 */
#include "state/FavouritesModel.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vexa
{

TEST (FavouritesModel, CountsFavouritesInAGroupAsAllNoneOrHowMany)
{
    FavouritesModel none;
    EXPECT_EQ (none.countFavouritesIn ({ 1, 2 }), 0);
    // With no favourites the empty group gives 0, but with some it gives -1, as the third case
    // below shows.
    EXPECT_EQ (none.countFavouritesIn ({}), 0);

    FavouritesModel model;
    model.add (1, false);
    model.add (2, false);

    struct Case { std::set<int> given; int expected; };
    // The model holds 1 and 2. A group made up only of favourites gives -1 rather than its size,
    // so { 1 } gives -1 while { 1, 3 } gives 1.
    const Case cases[] = {
        { { 1, 2 }, -1 }, { { 1 }, -1 }, { {}, -1 }, { { 3 }, 0 }, { { 1, 3 }, 1 }, { { 1, 2, 3 }, 2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (model.countFavouritesIn (FileIdSet (c.given)), c.expected) << c.given.size();
}

TEST (FavouritesModel, EveryChangeRecordsTheIdAndNotifiesWhenAsked)
{
    FavouritesModel model;
    EXPECT_EQ (model.getLastChangedId(), 0);

    test::ChangeCounter listener { model };

    model.add (5, true);
    ASSERT_TRUE (listener.waitFor (1));
    EXPECT_EQ (listener.settle(), 1);

    // Adding an id already present still counts as a change.
    model.add (5, true);
    ASSERT_TRUE (listener.waitFor (2));
    EXPECT_EQ (model.size(), 1);

    model.add (8, false);
    model.remove (5, false);
    // The two edits above passed false, so the count stays at 2, yet the last changed id still
    // moves to 5.
    EXPECT_EQ (listener.settle(), 2);
    EXPECT_EQ (model.getLastChangedId(), 5);
    EXPECT_EQ (model.getIds(), (std::set<int> { 8 }));
    EXPECT_TRUE (model.contains (8));
    EXPECT_FALSE (model.contains (5));

    model.clear();
    ASSERT_TRUE (listener.waitFor (3));
    EXPECT_EQ (listener.settle(), 3);
    EXPECT_EQ (model.getLastChangedId(), -1);
    EXPECT_TRUE (model.isEmpty());
}

TEST (FavouritesModel, ListenersHearEveryChangedIdInOrderOnTheMessageThread)
{
    FavouritesModel model;

    struct Recorder : FavouritesListener
    {
        void favouriteChanged (int fileId) override
        {
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
            ids.push_back (fileId);
        }

        std::vector<int> ids;
    } recorder;
    model.addListener (&recorder);

    // From another thread and in one burst: none is folded into another.
    std::thread writer ([&]
    {
        model.add (3, true);
        // Id 4 was never added, but its removal is announced all the same.
        model.remove (4, true);
        model.add (5, false);
    });
    writer.join();
    model.clear();
    // The notices are queued for the message thread, which is busy running this test.
    EXPECT_TRUE (recorder.ids.empty());

    ASSERT_TRUE (test::flushMessages());
    // Id 5 is missing because it was added with false, and clear arrives as one anyFileChanged.
    EXPECT_EQ (recorder.ids, (std::vector<int> { 3, 4, FavouritesModel::anyFileChanged }));
    model.removeListener (&recorder);
}

} // namespace vexa
