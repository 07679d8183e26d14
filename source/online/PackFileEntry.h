#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{

// One file of a pack-contents reply, as read from the store: owned by the
// reading step until it is added or dropped. The path is relative to the
// pack's folder, already cleaned.
struct PackFileEntry
{
    juce::String name;
    juce::String path;
    juce::String downloadUrl;
    juce::String previewUrl;
    double tempo = 0.0;
    double length = 0.0;
    int key = 0;
    juce::int64 hash = 0;
    bool loop = false;
    double peak = 1.0;
    juce::int64 fileSize = 0;
    std::vector<juce::int64> tagHashes;
};

} // namespace vexa
