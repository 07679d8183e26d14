/*
 * Compares childFile with juce::File::getChildFile for awkward names, such as dots, separators, a
 * tilde, a drive prefix and an empty one, under three base folders. The framework's answer is the
 * expectation, so the table holds no expected paths.
 */
#include "platform/childFile.h"

#include <gtest/gtest.h>

namespace vexa
{

// Whatever the name, the same file as the framework's own child lookup.
TEST (ChildFileTest, NamesTheSameFileAsTheFrameworksChildLookup)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Pack \"x\"");
    // The root path already ends in a separator, so joining must not add a second one.
    const auto root = juce::File (juce::File::getSeparatorString());

    const char* names[] = { "kick.wav",      "\xc3\xbc kick_1%.wav", "\xf0\x9f\xa5\x81 drum.wav", "x.", "a b ",
                            ".hidden.wav",   ".",                    "..",                      "../up.wav",
                            "./here.wav",    "sub/inner.wav",        "sub\\inner.wav",          "~home.wav",
                            "C:drive.wav",   "trailing/",            "" };

    for (const auto& base : { folder, root, folder.getChildFile ("deeper") })
    {
        for (const auto* raw : names)
        {
            const auto name = juce::String::fromUTF8 (raw);
            const auto expected = base.getChildFile (name);
            const auto made = childFile (base, name);
            EXPECT_EQ (made, expected) << base.getFullPathName() << " + " << raw;
            // File equality ignores letter case on some platforms, so the path text is compared
            // exactly as well.
            EXPECT_EQ (made.getFullPathName(), expected.getFullPathName()) << raw;
        }
    }
}

} // namespace vexa
