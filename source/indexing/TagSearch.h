#pragma once

#include "state/TagsModel.h"

#include <cstdint>
#include <vector>

namespace vexa
{

// One suggestion of the type-ahead tag search.
struct TagSearchResult
{
    TagNode::Ptr tag;
    int position = 0;          // characters of the typed words passed before the match, blanks left out
    juce::String matchedName;  // the alternative name that matched; empty for the tag's own name
};

// The type-ahead search over the tag tree: options are one 64-bit value whose
// low bytes are flags and whose upper half is a tag type to keep (anyType for all).
struct TagSearch
{
    static constexpr std::uint64_t onlyWithSamples = 0x1;
    static constexpr std::uint64_t leavesOrUserTags = 0x100;
    static constexpr std::uint64_t wordWise = 0x10000;
    static constexpr std::uint64_t alternativeNames = 0x1000000;

    static constexpr std::uint64_t typeFilter (int type) { return (std::uint64_t) (std::uint32_t) type << 32; }
    static constexpr std::uint64_t anyType = (std::uint64_t) TagsModel::anyType << 32;

    static std::vector<TagSearchResult> searchTagsByText (const TagsModel& model, const juce::String& text,
                                                          const std::vector<TagNode::Ptr>& excluded, std::uint64_t options);
};

} // namespace vexa
