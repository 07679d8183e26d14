/*
 * Adds keywords to a trie, parses short texts and compares the matches by keyword and byte
 * position, including overlaps, keywords added after a parse, and text outside ASCII.
 */
#include "indexing/KeywordTrie.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (KeywordTrie, ReportsOverlappingAndNestedMatchesWithBytePositions)
{
    KeywordTrie trie;
    trie.addKeyword ("bass");
    trie.addKeyword ("bassdrum");
    trie.addKeyword ("drum");
    trie.addKeyword ("ass");
    trie.addKeyword ("");

    // Five adds give four keywords: the empty one is not taken in.
    EXPECT_EQ (trie.getNumKeywords(), 4u);

    std::vector<std::tuple<size_t, size_t, std::string>> found;

    for (auto& emit : trie.parseText ("bassdrum"))
        found.emplace_back (emit.start, emit.end, emit.keyword);

    // The end position is inclusive. Matches ending together come alphabetically: ass before bass,
    // though bass was added first.
    const std::vector<std::tuple<size_t, size_t, std::string>> expected {
        { 1, 3, "ass" }, { 0, 3, "bass" }, { 0, 7, "bassdrum" }, { 4, 7, "drum" }
    };
    EXPECT_EQ (found, expected);
}

TEST (KeywordTrie, KeywordsAddedAfterAParseAreFound)
{
    KeywordTrie trie;
    trie.addKeyword ("hat");
    EXPECT_EQ (trie.parseText ("hihat").size(), 1u);

    // In hihat, hi covers bytes 0 to 1, hat 2 to 4 and ihat 1 to 4.
    trie.addKeyword ("ihat");
    trie.addKeyword ("hi");
    const auto emits = trie.parseText ("hihat");
    ASSERT_EQ (emits.size(), 3u);
    EXPECT_EQ (emits[0].keyword, "hi");
    EXPECT_EQ (emits[1].keyword, "hat");
    EXPECT_EQ (emits[2].keyword, "ihat");
}

TEST (KeywordTrie, MatchesMultiByteKeywordsByteForByte)
{
    KeywordTrie trie;
    trie.addKeyword ("\xf0\x9f\x94\xa5");   // an emoji, four bytes
    const auto emits = trie.parseText ("a\xf0\x9f\x94\xa5 b");
    ASSERT_EQ (emits.size(), 1u);
    EXPECT_EQ (emits[0].start, 1u);
    EXPECT_EQ (emits[0].end, 4u);
}

} // namespace vexa
