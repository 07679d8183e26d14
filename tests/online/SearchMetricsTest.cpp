/*
 * Changes search filters the way a user would and checks which tags, words and options
 * SearchMetrics counts. A filter change is announced by a change message, then has to rest for a
 * while before it counts, so one helper waits for the count and the other only delivers the
 * message. Results are compared as whole JSON texts, so an extra entry fails as well.
 */
#include "online/SearchMetrics.h"
#include "support/ModelServicesForTests.h"
#include "support/TagsFixture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct SearchMetricsTest : ::testing::Test
    {
        SearchMetricsTest() { metrics.attachToModel (search, location); }

        // Changes the filter and waits until the search has rested and counted.
        void restedSearch (const std::function<void()>& change)
        {
            // Read before the change, so that only a search counted after it can end the wait.
            const auto before = metrics.getCountedSearches();
            change();
            search.sendChangeMessage();
            EXPECT_TRUE (test::runMessageLoopUntil ([&]
                                                    { return metrics.getCountedSearches() > before; }));
        }

        // Changes the filter and delivers its notice; a search may start resting.
        void change (const std::function<void()>& apply)
        {
            apply();
            search.sendChangeMessage();
            test::flushMessages();
        }

        test::ScopedTagTree tags;
        // The order of the members matters: both filter states need the services and their nodes,
        // and metrics needs the tags. Metrics is destroyed first, while the states it is attached
        // to still exist.
        juce::UndoManager undoManager;
        test::ModelServicesForTests services;
        juce::ValueTree searchNode { SearchFilterState::Ids::SEARCH_FILTER };
        juce::ValueTree locationNode { LocationFilterState::Ids::LOCATION_FILTER };
        SearchFilterState search { searchNode, &undoManager, services.get() };
        LocationFilterState location { locationNode, &undoManager, services.get() };
        SearchMetrics metrics { *services.tags };
    };
}

TEST_F (SearchMetricsTest, RestedSearchesAreCountedByTagWordAndFilter)
{
    const auto drums = tags.add (12, "Drums");
    const auto house = tags.add (40, "House", TagNode::genreTag);
    const auto gone = tags.add (41, "Gone Label", TagNode::labelTag);

    restedSearch ([&]
                  { search.setFromTags ({ drums, house, gone }); });
    restedSearch ([&]
                  { search.setFromTags ({ drums, tags->getOrCreateTextTag ("kick") }); });
    // The tag and the word from the search before stay set, so this third search counts Drums and
    // kick again besides Favourites.
    restedSearch ([&]
                  { search.onlyShowFavouriteSounds = true; });

    // Typing with a filter on counts nothing while there is text.
    change ([&]
            { search.searchText = "sna"; });
    EXPECT_FALSE (metrics.isWaiting());
    search.searchText = juce::String();
    // A tag that is gone when the JSON is made is left out, so the label counted in the first
    // search gives no labelMetrics at all.
    tags->removeTag (gone);

    const auto json = metrics.toJson();
    // Drums was in all three searches, which gives 3. House was only in the first, kick in the
    // second and third, and Favourites in the third.
    EXPECT_EQ (juce::JSON::toString (json["tagMetrics"], true), "{\"Drums\": 3}");
    EXPECT_EQ (juce::JSON::toString (json["genreMetrics"], true), "{\"House\": 1}");
    EXPECT_TRUE (json["labelMetrics"].isVoid());
    EXPECT_EQ (juce::JSON::toString (json["textMetrics"], true), "{\"kick\": 2}");
    EXPECT_EQ (juce::JSON::toString (json["otherMetrics"], true), "{\"Favourites\": 1}");
}

TEST_F (SearchMetricsTest, NoFilterCountsNothingAndAQuickChangeCountsOnce)
{
    const auto drums = tags.add (12, "Drums");
    const auto house = tags.add (40, "House", TagNode::genreTag);

    // Text alone, with no tag or option set, does not start a wait, and neither does clearing it
    // again.
    change ([&]
            { search.searchText = "kick"; });
    EXPECT_FALSE (metrics.isWaiting());
    change ([&]
            { search.searchText = juce::String(); });
    EXPECT_FALSE (metrics.isWaiting());
    EXPECT_TRUE (metrics.toJson()["otherMetrics"].isVoid());

    change ([&]
            { search.setFromTags ({ drums }); });
    // The Drums search is still resting here and has not been counted.
    EXPECT_TRUE (metrics.isWaiting());
    // House replaces Drums before the rest is over. The count goes from 0 to 1, and Drums does not
    // appear in the result.
    restedSearch ([&]
                  { search.setFromTags ({ house }); });

    const auto json = metrics.toJson();
    EXPECT_EQ (metrics.getCountedSearches(), 1);
    EXPECT_TRUE (json["tagMetrics"].isVoid());
    EXPECT_EQ (juce::JSON::toString (json["genreMetrics"], true), "{\"House\": 1}");
}

} // namespace vexa
