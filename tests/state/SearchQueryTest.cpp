/*
 * Checks the plain rules of a search query: which characters are stripped from typed text, and
 * when a query counts as empty, as a single tag, as a pack or as a location. The queries are
 * filled in by hand and evaluated without a database. Tests change one query step by step, so each
 * check builds on the fields set before it.
 */
#include "state/TagNode.h"
#include "state/SearchQuery.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    std::shared_ptr<TagNode> tag (int id, TagNode::TagType type = TagNode::standardTag)
    {
        return std::make_shared<TagNode> ("tag" + juce::String (id), id, nullptr, type);
    }
}

TEST (SearchQuery, CleaningRemovesTheFourteenCharactersAndKeepsEverythingElse)
{
    struct Case
    {
        const char* typed;
        const char* cleaned;
    };

    // Characters are dropped without a blank in their place, so kick.wav becomes kickwav. The
    // third case holds all fourteen; percent, underscore, semicolon and surrounding blanks stay.
    const Case cases[] = {
        { "kick.wav", "kickwav" },
        { "\"dry\" 'snare'", "dry snare" },
        { "\"'?*<>=!$^\\./:", "" },
        { "50% off_beat", "50% off_beat" },
        { "a; DROP TABLE files; --", "a; DROP TABLE files; --" },
        { "  two  blanks ", "  two  blanks " },
        { "C:\\Samples\\Bass", "CSamplesBass" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SearchQuery::cleanText (c.typed), juce::String (c.cleaned)) << c.typed;

    // The literal is split before the e because a hex escape takes in every hex digit that follows
    // it.
    const auto nonAscii = juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe5\xa4\xaa\xe9\xbc\x93 \xf0\x9f\xa5\x81"));
    EXPECT_EQ (SearchQuery::cleanText (nonAscii), nonAscii);
}

TEST (SearchQuery, ALoggedOutUsersQueryIsNeverEmpty)
{
    SearchQuery query;
    EXPECT_TRUE (query.isEmpty());

    query.notLoggedIn = true;
    EXPECT_FALSE (query.isEmpty());
}

TEST (SearchQuery, ASingleTagCountsOnlyWhenItIsARealTagAndNothingElseNarrows)
{
    SearchQuery query;
    // Tag id 0 does not count as a real tag, so one entry in the list is not enough.
    query.tags = { tag (0) };
    EXPECT_FALSE (query.isSingleTagOnly());

    query.tags = { tag (12) };
    EXPECT_TRUE (query.isSingleTagOnly());

    // These three flags leave the query a single-tag query, while the loop mode below does not.
    query.recentOnly = true;
    query.hideDuplicates = true;
    query.notLoggedIn = true;
    EXPECT_TRUE (query.isSingleTagOnly());

    query.loopMode = SearchQuery::loopsOnly;
    EXPECT_FALSE (query.isSingleTagOnly());
}

TEST (SearchQuery, AFolderKeepsALocationQueryButSpoilsAPackQuery)
{
    SearchQuery query;
    query.locationFiltered = true;
    query.packFiltered = true;
    query.sourceIds = { 3 };
    EXPECT_TRUE (query.isPackOnly());
    EXPECT_TRUE (query.isLocationOnly());

    query.folderIds = "7,8";
    EXPECT_FALSE (query.isPackOnly());
    EXPECT_TRUE (query.isLocationOnly());

    // A word narrows the result by more than its place, so it ends the location-only state that
    // the folders left intact.
    query.textTags = { tag (-1, TagNode::textTag) };
    EXPECT_FALSE (query.isLocationOnly());
}

} // namespace vexa
