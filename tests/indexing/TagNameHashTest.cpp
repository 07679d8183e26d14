/*
 * Pins the tag name hash to fixed values and checks that its two entry points, one taking a
 * juce::String and one taking UTF-8 bytes with a length, agree on the same text.
 */
#include "indexing/tagNameHash.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (TagNameHash, FollowsTheStoredFormula)
{
    // Each step multiplies by 101 and adds the character: 97, then 97 * 101 + 98 = 9895, then 9895
    // * 101 + 99 = 999494.
    EXPECT_EQ (tagNameHash ("abc"), 999494);
    EXPECT_EQ (tagNameHash (""), 0);
    EXPECT_EQ (tagNameHashOfUtf8 ("abc", 3), 999494);
    EXPECT_EQ (tagNameHashOfUtf8 (nullptr, 0), 0);
}

TEST (TagNameHash, HashesCodePointsWhetherGivenTextOrUtf8)
{
    const auto name = juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x94\xa5");   // "Café 🔥"
    const auto utf8 = name.toStdString();

    // The accented letter is two bytes and the emoji four, yet each counts as one step;
    // multiplying unsigned lets a large product wrap.
    juce::int64 expected = 0;

    for (auto c : { 'C', 'a', 'f' })
        expected = (juce::int64) ((juce::uint64) expected * 101u + (juce::uint64) c);

    for (juce::juce_wchar c : { (juce::juce_wchar) 0xe9, (juce::juce_wchar) ' ', (juce::juce_wchar) 0x1f525 })
        expected = (juce::int64) ((juce::uint64) expected * 101u + (juce::uint64) c);

    EXPECT_EQ (tagNameHash (name), expected);
    EXPECT_EQ (tagNameHashOfUtf8 (utf8.data(), utf8.size()), expected);
}

TEST (TagNameHash, WrapsWithoutOverflowingOnLongNames)
{
    const auto name = juce::String::repeatedString ("x", 500);
    const auto utf8 = name.toStdString();
    EXPECT_EQ (tagNameHash (name), tagNameHashOfUtf8 (utf8.data(), utf8.size()));
    EXPECT_NE (tagNameHash (name), tagNameHash (name + "x"));
}

} // namespace vexa
