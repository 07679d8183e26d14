/*
 * Checks which tags a typed text suggests, in what order, and how option bits and an exclusion
 * list change that. The fixture builds a small tag tree by hand, and its search helper flattens
 * each result into a string, so a test compares whole result lists, order included. The last tests
 * ask the tree about tag types and a separately loaded model which names are taken.
 */
#include "indexing/TagSearch.h"
#include "support/TagsFixture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct TagSearchTest : ::testing::Test
    {
        TagSearchTest()
        {
            kick = add (2, "Kick", -1, 3);
            kick->addName ("kik");
            kickRoll = add (3, "Kick Roll", -1, 0);
            snare = add (4, "Snare", -1, 1);
            drums = add (5, "Drums", -1, 2);
            subKick = add (6, "Sub Kick", 5, 1);      // a leaf below Drums
            house = add (7, "House", -1, 1, TagNode::genreTag);
            label = add (8, "Kick Records", -1, 1, TagNode::labelTag);
            // Having a child, this tag is no leaf, so it passes leavesOrUserTags only as a user
            // tag; Drums, also a parent, is dropped by that option.
            mine = add (10001, "Mine", -1, 0);
            mine->addChild (std::make_shared<TagNode> ("child", 10002, mine));
        }

        TagNode::Ptr add (int id, const juce::String& name, int parent, int count, TagNode::TagType type = TagNode::standardTag)
        {
            return tree->createTag (id, name, parent, count, type, id);
        }

        // Each result reads "name@position", with "~" and the alternative name appended when one
        // matched: "Kick@3~kik" is Kick, found through kik at position 3.
        std::vector<std::string> search (const juce::String& text, std::uint64_t options, std::vector<TagNode::Ptr> excluded = {})
        {
            std::vector<std::string> found;

            for (auto& r : TagSearch::searchTagsByText (*tree.operator->(), text, excluded, options))
                found.push_back (r.tag->getName().toStdString() + "@" + std::to_string (r.position)
                                 + (r.matchedName.isNotEmpty() ? "~" + r.matchedName.toStdString() : ""));

            return found;
        }

        test::ScopedTagTree tree;
        TagNode::Ptr kick, kickRoll, snare, drums, subKick, house, label, mine;
        using Names = std::vector<std::string>;
    };
}

TEST_F (TagSearchTest, EachOptionNarrowsOrWidensTheSuggestions)
{
    const auto any = TagSearch::anyType;

    struct Case { const char* text; std::uint64_t options; Names expected; };
    // Text matches from the start of a name, ignoring case, so "kick" alone doesn't find Sub Kick.
    // With wordWise the remainders after a space are tried too, and the position is the index of
    // that space: in "sub kick" it is 3. An alternative name is reported only where the tag's own
    // name doesn't match: "ki" gives plain "Kick@0", "kik" gives "Kick@0~kik". Kick Roll and Mine
    // have a count of 0, so onlyWithSamples drops them.
    const Case cases[] {
        { "", any | TagSearch::onlyWithSamples, { "Drums@0", "House@0", "Kick@0", "Kick Records@0", "Snare@0", "Sub Kick@0" } },
        { "kick", any, { "Kick@0", "Kick Records@0", "Kick Roll@0" } },
        { "KICK R", any, { "Kick Records@0", "Kick Roll@0" } },
        { "kick", any | TagSearch::onlyWithSamples, { "Kick@0", "Kick Records@0" } },
        { "", any | TagSearch::leavesOrUserTags | TagSearch::onlyWithSamples, { "House@0", "Kick@0", "Kick Records@0", "Snare@0", "Sub Kick@0" } },
        { "mi", any | TagSearch::leavesOrUserTags, { "Mine@0" } },
        { "kik", any, {} },
        { "kik", any | TagSearch::alternativeNames, { "Kick@0~kik" } },
        { "ki", any | TagSearch::alternativeNames, { "Kick@0", "Kick Records@0", "Kick Roll@0" } },
        { "sub kick", any | TagSearch::wordWise, { "Sub Kick@0", "Kick@3", "Kick Records@3", "Kick Roll@3" } },
        { "sub kik", any | TagSearch::wordWise | TagSearch::alternativeNames, { "Kick@3~kik" } },
        { "kick", TagSearch::typeFilter (TagNode::standardTag), { "Kick@0", "Kick Roll@0" } },
        { "kick", TagSearch::typeFilter (TagNode::labelTag), { "Kick Records@0" } },
        { "", TagSearch::typeFilter (TagNode::genreTag) | TagSearch::onlyWithSamples, { "House@0" } },
        { "kickdrum", any, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (search (c.text, c.options), c.expected) << "\"" << c.text << "\" " << std::hex << c.options;
}

TEST_F (TagSearchTest, ExcludedTagsNeverComeBackAndATagMayMatchTwice)
{
    EXPECT_EQ (search ("kick", TagSearch::anyType, { kick, label }), Names { "Kick Roll@0" });
    // Only a whole remainder can match: "Kick" is shorter than "kick kick".
    EXPECT_EQ (search ("kick kick", TagSearch::anyType | TagSearch::wordWise | TagSearch::onlyWithSamples),
               (Names { "Kick@4", "Kick Records@4" }));

    // This differs from "kik" only in case and is kept as a second name, so one search returns the
    // same tag once per matching name.
    kick->addName ("KIK");
    EXPECT_EQ (search ("Kik", TagSearch::anyType | TagSearch::alternativeNames), (Names { "Kick@0~kik", "Kick@0~KIK" }));
}

TEST_F (TagSearchTest, TheTreeAnswersQuestionsAboutTagTypes)
{
    const auto store = add (9, "Vexa", -1, 0, TagNode::storeTag);

    EXPECT_EQ (tree->getStoreTagIds(), std::vector<int> { 9 });
    EXPECT_EQ (tree->getGenreLabelStoreTagIds(), (std::vector<int> { 7, 8, 9 }));
    EXPECT_TRUE (TagsModel::areAllStoreTags ({}));
    // A null entry is passed over, and an empty list counts as all store tags.
    EXPECT_TRUE (TagsModel::areAllStoreTags ({ store, nullptr }));
    EXPECT_FALSE (TagsModel::areAllStoreTags ({ store, kick }));
}

TEST (TagNamesTaken, AlternativeNamesCountAsTakenInTheBuiltInDictionary)
{
    TagsModel model;
    model.loadTagTree();

    EXPECT_TRUE (model.isTagNameTaken ("Kik", TagsModel::anyType));
    EXPECT_TRUE (model.isTagNameTaken ("KICK", TagNode::standardTag));
    // The type narrows the check: Kick is taken as a standard tag but still free as a genre.
    EXPECT_FALSE (model.isTagNameTaken ("Kick", TagNode::genreTag));
    EXPECT_TRUE (model.isTagNameTaken ("house", TagNode::genreTag));
    EXPECT_FALSE (model.isTagNameTaken ("Nothing Like It", TagsModel::anyType));
}

} // namespace vexa
