#include "platform/fileUri.h"

#include <gtest/gtest.h>

namespace vexa
{

// Names as dragged files and their rendered copies have them: each encoded so
// that a strict URI reader takes it, and decoded back to the same path.
TEST (FileUriTest, EncodesEveryByteAUriCannotHoldAndDecodesBack)
{
    const struct
    {
        const char* path;
        const char* uri;
    } cases[] = {
        { "/s/kick.wav", "file:///s/kick.wav" },
        { "/s/bass_acid01 Stretched (112.01 - 120.00 Normal) Pitched (+1.32) [7b628671].wav",
          "file:///s/bass_acid01%20Stretched%20%28112.01%20-%20120.00%20Normal%29%20Pitched%20%28%2B1.32%29%20%5B7b628671%5D.wav" },
        { "/s/100%41 #1?.wav", "file:///s/100%2541%20%231%3F.wav" },
        { "/s/\xc3\xbc drum~_-.wav", "file:///s/%C3%BC%20drum~_-.wav" },
        { "/a'b;c=d&e,f", "file:///a%27b%3Bc%3Dd%26e%2Cf" },
    };

    for (const auto& c : cases)
    {
        const auto path = juce::String::fromUTF8 (c.path);
        const auto uri = fileUri (path);
        EXPECT_EQ (uri, juce::String (c.uri)) << c.path;
        EXPECT_EQ (juce::URL::removeEscapeChars (uri.fromFirstOccurrenceOf ("file://", false, false)), path) << c.path;
    }
}

} // namespace vexa
