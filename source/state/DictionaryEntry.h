#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// One category as read from the tag dictionary, before it becomes a TagNode.
struct DictionaryEntry
{
    juce::String name;
    juce::int64 hash = 0;
    juce::StringArray names;
    juce::int64 parentHash = 0;    // 0 for a top-level category
    juce::StringArray excludes;
};

} // namespace vexa
