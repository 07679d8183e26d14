/*
 * Checks how a wrapper around one tree node stores a list of tags as ids joined by "|" and reads
 * them back. Setting tags writes the node's string and also refreshes a set of ids held beside it;
 * reading tags resolves the string against the tag tree at the time of the call. The two views can
 * therefore disagree once the node's content is replaced from outside, and the tests fix which one
 * follows.
 */
#include "state/StateWithTagList.h"
#include "support/ModelServicesForTests.h"
#include "support/ChangeCounter.h"
#include "support/TagsFixture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using Ids = StateWithTagList::Ids;

    std::vector<int> idsOf (const std::vector<TagNode::Ptr>& tags)
    {
        std::vector<int> ids;

        for (const auto& tag : tags)
            ids.push_back (tag->getId());

        return ids;
    }

    struct StateWithTagListTest : ::testing::Test
    {
        test::ScopedTagTree tags;
        test::ModelServicesForTests services;
        juce::UndoManager undoManager;
        juce::ValueTree node { "SEARCH_FILTER" };
    };
}

TEST_F (StateWithTagListTest, KeysTextWordsAndTheFavouritesChipAreDroppedButTheChangeIsAnnounced)
{
    StateWithTagList list { node, &undoManager, *services.tags };
    test::ChangeCounter changes { list };

    list.setTags ({ tags->getKeyTag (5), tags->getOrCreateTextTag ("kick"),
                    tags.add (3, "Favourites", TagNode::favouritesChip) });

    // The property is written even though every tag was dropped, so an emptied list differs from
    // one never set.
    EXPECT_TRUE (node.hasProperty (Ids::tagList));
    EXPECT_EQ (list.tagList.get(), juce::String());
    EXPECT_FALSE (list.hasTags());
    EXPECT_EQ (changes.settle(), 1);
}

TEST_F (StateWithTagListTest, ATagGivenTwiceIsListedTwiceButCountedOnce)
{
    const auto drums = tags.add (12, "Drums");
    const auto house = tags.add (40, "House", TagNode::genreTag);
    const auto label = tags.add (41, "Label A", TagNode::labelTag);
    StateWithTagList list { node, &undoManager, *services.tags };

    list.setTags ({ drums, house, drums, label });

    EXPECT_EQ (list.tagList.get(), "12|40|12|41");
    EXPECT_EQ (list.getTagIds(), (std::set<int> { 12, 40, 41 }));
    EXPECT_EQ (idsOf (list.getTags()), (std::vector<int> { 12, 40, 12, 41 }));
    EXPECT_TRUE (list.containsTag (house));
}

TEST_F (StateWithTagListTest, ATokenThatIsNotANumberReadsAsTagZero)
{
    tags.add (12, "Drums");
    tags.add (7, "Bass");
    // Keeps string order when resolved, as 12, 0, 7, while the id set comes out sorted as 0, 7,
    // 12.
    node.setProperty (Ids::tagList, "12|x|7", nullptr);

    StateWithTagList list { node, &undoManager, *services.tags };

    EXPECT_EQ (list.getTagIds(), (std::set<int> { 0, 7, 12 }));
    EXPECT_EQ (idsOf (list.getTags()), (std::vector<int> { 12, 7 })) << "no tag 0 exists";

    // The list is not written again here: a tag that appears later is found because ids are looked
    // up on each read.
    tags.add (0, "Untagged");
    EXPECT_EQ (idsOf (list.getTags()), (std::vector<int> { 12, 0, 7 }));
}

TEST_F (StateWithTagListTest, StoreTagsAndUnknownIdsAreLeftOutOfTheTags)
{
    tags.add (12, "Drums");
    tags.add (70, "Store A", TagNode::storeTag);
    // 70 exists but is a store tag and 999 has no tag at all, which leaves 12.
    node.setProperty (Ids::tagList, "70|12|999", nullptr);

    StateWithTagList list { node, &undoManager, *services.tags };

    EXPECT_EQ (idsOf (list.getTags()), std::vector<int> { 12 });
}

TEST_F (StateWithTagListTest, AfterAnAssignTheTagsFollowTheNodeButTheIdSetWaitsForTheNextSet)
{
    const auto drums = tags.add (12, "Drums");
    const auto bass = tags.add (7, "Bass");
    StateWithTagList list { node, &undoManager, *services.tags };
    list.setTags ({ drums });

    juce::ValueTree loaded { "SEARCH_FILTER" };
    loaded.setProperty (Ids::tagList, "7", nullptr);
    list.assign (loaded);

    EXPECT_EQ (idsOf (list.getTags()), std::vector<int> { 7 });
    // The assign changed the string to "7", yet the id set still holds 12 from the earlier
    // setTags.
    EXPECT_TRUE (list.containsTag (drums));
    EXPECT_FALSE (list.containsTag (bass));

    list.clearTags();
    EXPECT_FALSE (list.containsTag (drums));
    EXPECT_TRUE (list.getTags().empty());
}

TEST_F (StateWithTagListTest, ClearingTheTagsIsUndoable)
{
    const auto drums = tags.add (12, "Drums");
    StateWithTagList list { node, &undoManager, *services.tags };
    list.setTags ({ drums });
    // Separates the set from the clear; in one transaction, the undo would take back both and
    // leave no "12" to find.
    undoManager.beginNewTransaction();

    list.clearTags();
    undoManager.undo();

    EXPECT_EQ (list.tagList.get(), "12");
}

} // namespace vexa
