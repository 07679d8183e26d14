/*
 * Checks the search filter, which keeps the user's choices as properties of a ValueTree node.
 * Selected tags are split into text lists on the way in and looked up again as tag objects on the
 * way out, so the tag tree must exist before the filter is used. The filter also mirrors the
 * shared favourites set, whose changes reach it through the message loop.
 */
#include "state/SearchFilterState.h"
#include "support/ModelServicesForTests.h"
#include "support/ChangeCounter.h"
#include "support/TagsFixture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    std::vector<juce::String> namesOf (const std::vector<TagNode::Ptr>& tags)
    {
        std::vector<juce::String> names;

        for (const auto& tag : tags)
            names.push_back (tag->getName());

        return names;
    }

    struct SearchFilterStateTest : ::testing::Test
    {
        // The favourites are shared, so entries left by another test are removed, and the filter,
        // already built by now, receives the change before the test body runs.
        SearchFilterStateTest() { favourites->clear(); test::flushMessages(); }
        ~SearchFilterStateTest() override { favourites->clear(); }

        // Declared ahead of the filter, so the tree is there when the filter is built and is
        // destroyed after it.
        test::ScopedTagTree tags;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        juce::UndoManager undoManager;
        juce::ValueTree node { SearchFilterState::Ids::SEARCH_FILTER };
        test::ModelServicesForTests services;
        SearchFilterState filter { node, &undoManager, services.get() };
    };
}

TEST_F (SearchFilterStateTest, SelectedTagsAreSplitIntoIdsWordsAndKeys)
{
    const auto house = tags.add (40, "House", TagNode::genreTag);

    // Each kind goes to its own list: the genre tag by id, the words joined with an asterisk, the
    // key by number.
    filter.setFromTags ({ house, tags->getOrCreateTextTag ("kick"), tags->getOrCreateTextTag ("dry"),
                          tags->getKeyTag (5) });

    EXPECT_EQ (filter.textTagList.get(), "kick*dry");
    EXPECT_EQ (filter.keys.get(), "5");
    EXPECT_EQ (filter.tagList.get(), "40");
    EXPECT_TRUE (filter.hasTagFilter());
    // Tags come back grouped as ids, then words, then keys. The order given to setFromTags had the
    // same grouping.
    EXPECT_EQ (namesOf (filter.getTags (SearchFilterState::allTagKinds)),
               (std::vector<juce::String> { "House", "kick", "dry", tags->getKeyTag (5)->getName() }));
}

TEST_F (SearchFilterStateTest, TagsAreReadBackByKind)
{
    const auto drums = tags.add (12, "Drums");
    const auto label = tags.add (41, "Label A", TagNode::labelTag);
    filter.setFromTags ({ drums, label });
    // Written straight into the property, so no tag object has been made for the word by this
    // test.
    filter.textTagList = "snare";
    filter.keys = "5,99";

    // Asking for standard tags returns the label tag as well: both are stored by id in the same
    // list.
    EXPECT_EQ (filter.getTags (TagNode::standardTag), (std::vector<TagNode::Ptr> { drums, label }));
    EXPECT_TRUE (filter.getTags (TagNode::favouritesChip).empty());
    EXPECT_EQ (filter.getTags (TagNode::keyTag), std::vector<TagNode::Ptr> { tags->getKeyTag (5) })
        << "a key number without a key tag is left out";

    const auto words = filter.getTags (TagNode::textTag);
    ASSERT_EQ (words.size(), 1u);
    EXPECT_EQ (words.front()->getName(), "snare");
    EXPECT_EQ (words.front(), tags->getOrCreateTextTag ("snare")) << "the word tag was created";
}

TEST_F (SearchFilterStateTest, ClearingKeepsTextFavouritesSortAndDuplicatesAndAlwaysAnnounces)
{
    // Every value here is meant to differ from its default, so a kept value can be told from a
    // cleared one.
    filter.searchText = "kick";
    filter.onlyShowFavouriteSounds = true;
    filter.sortColumn = 64;
    filter.sortAscending = false;
    filter.hideDuplicates = true;
    filter.searchMode = true;
    filter.showLoops = 2;
    filter.showRecentFiles = true;
    filter.selectedSavedSearch = 4;
    filter.keys = "5";
    test::flushMessages();
    test::ChangeCounter changes { filter };

    filter.clear();

    EXPECT_EQ (filter.searchText.get(), "kick");
    EXPECT_TRUE (filter.onlyShowFavouriteSounds.get());
    EXPECT_EQ (filter.sortColumn.get(), 64);
    EXPECT_FALSE (filter.sortAscending.get());
    EXPECT_TRUE (filter.hideDuplicates.get());
    EXPECT_TRUE (filter.searchMode.get());
    EXPECT_EQ (filter.showLoops.get(), 0);
    EXPECT_FALSE (filter.showRecentFiles.get());
    EXPECT_EQ (filter.selectedSavedSearch.get(), -1);
    EXPECT_FALSE (filter.hasKeys());
    // Several properties were cleared, yet the listener hears a single message.
    EXPECT_EQ (changes.settle(), 1);

    filter.clear();
    // settle() returns the running total, so 2 means one more message since the check above.
    EXPECT_EQ (changes.settle(), 2) << "announced even with nothing selected";
}

TEST_F (SearchFilterStateTest, MirrorsTheFavouritesSetAndIgnoresOtherBroadcasters)
{
    favourites->add (3, true);
    favourites->add (4, true);
    // The favourites announce their changes asynchronously, so the count is right only after the
    // message loop has run.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return filter.favouriteCount.get() == 2; }));
    EXPECT_TRUE (filter.anyFavouritesInLibrary.get());

    juce::ChangeBroadcaster other;
    // Calls the callback directly with a broadcaster that is not the favourites model; the
    // mirrored count must stay as it was.
    filter.changeListenerCallback (&other);
    EXPECT_EQ (filter.favouriteCount.get(), 2);

    favourites->clear();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return filter.favouriteCount.get() == 0; }));
    EXPECT_FALSE (filter.anyFavouritesInLibrary.get());
}

} // namespace vexa
