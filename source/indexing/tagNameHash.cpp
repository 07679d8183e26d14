#include "indexing/tagNameHash.h"

namespace vexa
{

juce::int64 tagNameHash (const juce::String& name) noexcept
{
    // The framework's 64-bit string hash is exactly this formula over code points.
    return name.hashCode64();
}

juce::int64 tagNameHashOfUtf8 (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes == 0)
        return 0;

    return tagNameHash (juce::String::fromUTF8 (utf8, (int) numBytes));
}

} // namespace vexa
