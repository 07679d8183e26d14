/*
 * Checks which texts JsonView accepts and how its values read back, including what a missing
 * member or one of another type gives.
 */
#include "online/JsonView.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexa
{

namespace
{
    JsonView view (const std::string& text)
    {
        return JsonView (text.data(), text.size());
    }
}

TEST (JsonView, RefusesMalformedTextAndDeepNesting)
{
    // The brackets nested maxDepth + 2 deep are well formed and refused for their depth alone. The
    // text with "tab" holds a raw tab inside a string, which JSON allows only as an escape.
    for (const std::string& text : std::vector<std::string> { "", "{", "{\"a\": }", "{\"a\" 1}", "[1,]x", "{\"a\": \"cut", "{\"a\": tru}", "[1] 2",
                                                              "{\"a\": \"tab\there\"}", std::string (JsonView::maxDepth + 2, '[') + std::string (JsonView::maxDepth + 2, ']') })
        EXPECT_FALSE (view (text).isValid()) << text.substr (0, 40);

    for (const std::string& text : std::vector<std::string> { "{}", "[]", " {\"a\": [1, 2.5e3, -3, true, false, null, \"x\"]} ", "\"text\"" })
        EXPECT_TRUE (view (text).isValid()) << text;
}

TEST (JsonView, ReadsMembersWithTheirDefaults)
{
    const std::string text = "{\"id\": 9007199254740993, \"f\": 12.9, \"s\": \"caf\\u00e9 \\ud83c\\udfb9 \\\"q\\\" \\\\ \\n\", "
                             "\"raw\": \"\xc3\xa9\", \"yes\": true, \"no\": \"true\", \"list\": [1, 2, 3], \"k\\u0065y\": 1}";
    const auto json = view (text);
    ASSERT_TRUE (json.isValid());
    const auto root = json.root();

    EXPECT_EQ (root["id"].toInt64(), 9007199254740993LL);
    EXPECT_EQ (root["f"].toInt64(), 12);
    EXPECT_EQ (root["s"].toString(), juce::String::fromUTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb9 \"q\" \\ \n"));
    EXPECT_EQ (root["raw"].toString(), juce::String::fromUTF8 ("\xc3\xa9"));
    EXPECT_TRUE (root["yes"].isTrue());
    EXPECT_FALSE (root["no"].isTrue());
    EXPECT_EQ (root["list"].elements().size(), 3u);
    EXPECT_EQ (root["key"].toInt64(), 1);

    // Lookups that fail give an invalid value that reads as empty or 0, so they can be chained
    // without checks.
    EXPECT_EQ (root["missing"].getType(), JsonView::Type::invalid);
    EXPECT_EQ (root["missing"].toString(), "");
    EXPECT_EQ (root["s"].toInt64(), 0);
    EXPECT_TRUE (root["list"]["x"].elements().empty());
}

} // namespace vexa
