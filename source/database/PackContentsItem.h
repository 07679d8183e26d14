#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vexa
{

// One sample of a store pack as the pack-contents data describes it; the
// download service fills it and hands it to LocalDataService::addPackItem.
struct PackContentsItem
{
    juce::String name;
    juce::String relativePath;   // the folder as the pack contents give it
    juce::String downloadLink;
    juce::String previewLink;
    double tempo = 0.0;
    double length = 0.0;
    int key = 0;
    uint64_t hash = 0;
    bool loop = false;
    int64_t fileSize = 0;
    std::vector<juce::int64> tagHashes;   // STRINGHASH of tag names
};

} // namespace vexa
