/*
 * Checks a SavedSearchModel's list and the change notices it sends. Entries are looked up by
 * position but updated and removed by id, so the tests compare the order of ids after a change.
 * Notices may arrive late, so a count starts only after earlier ones have settled and the counter
 * is reset.
 */
#include "database/SavedSearchModel.h"
#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    std::vector<int> idsOf (const SavedSearchModel& model)
    {
        std::vector<int> ids;
        for (const auto& e : model.getSearches())
            ids.push_back (e.id);
        return ids;
    }
}

TEST (SavedSearchModel, AnIndexOutsideTheListGivesAMissingEntry)
{
    SavedSearchModel model;
    model.addSearch (4, "Kicks", "<a/>", "<b/>");

    // With one entry, 1 is the first index past the end.
    for (int index : { -1, 1, 100 })
    {
        const auto entry = model.getSearch (index);
        EXPECT_EQ (entry.id, -1);
        EXPECT_TRUE (entry.name.isEmpty());
        EXPECT_TRUE (entry.searchStateXml.isEmpty());
        EXPECT_TRUE (entry.locationStateXml.isEmpty());
    }

    EXPECT_EQ (model.getSearch (0).name, "Kicks");
}

TEST (SavedSearchModel, RemovingTheMiddleEntryKeepsTheOthersInOrder)
{
    SavedSearchModel model;
    // Entries 1 and 2 share a name, so only the id can tell which to remove.
    model.addSearch (1, "Same", "s1", "l1");
    model.addSearch (2, "Same", "s2", "l2");
    model.addSearch (3, "Other", "s3", "l3");

    model.removeSearch (2);
    EXPECT_EQ (idsOf (model), (std::vector<int> { 1, 3 }));

    model.removeSearch (42);
    EXPECT_EQ (idsOf (model), (std::vector<int> { 1, 3 }));
}

TEST (SavedSearchModel, UpdatingAnEntryKeepsItsPlaceAndAnUnknownIdChangesNothing)
{
    SavedSearchModel model;
    test::ChangeCounter counter { model };

    model.addSearch (1, "A", "s1", "l1");
    model.addSearch (2, "B", "s2", "l2");
    ASSERT_TRUE (counter.waitFor (1));
    counter.settle();
    counter.reset();

    model.updateSearch ({ 1, "A2", "s1b", "l1b" });
    EXPECT_EQ (idsOf (model), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (model.getSearch (0).name, "A2");
    EXPECT_EQ (model.getSearch (0).searchStateXml, "s1b");
    EXPECT_EQ (model.getSearch (0).locationStateXml, "l1b");
    EXPECT_TRUE (counter.waitFor (1));
    // One update gives exactly one notice, though three fields changed.
    EXPECT_EQ (counter.settle(), 1);

    counter.reset();
    model.updateSearch ({ 9, "X", "x", "y" });
    // Clearing empties the list without a notice, as does the unknown id above.
    model.clear();
    EXPECT_EQ (counter.settle(), 0);
    EXPECT_EQ (model.getNumSearches(), 0);
}

} // namespace vexa
