#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <tuple>

namespace vexa
{

// Where a file or folder really is, links followed: the same identity for
// every path that leads to it. Any thread.
struct FileIdentity
{
    juce::uint64 device = 0;
    juce::uint64 index = 0;

    bool operator== (const FileIdentity& other) const { return device == other.device && index == other.index; }
    bool operator<(const FileIdentity& other) const { return std::tie (device, index) < std::tie (other.device, other.index); }

    // Nothing when the path doesn't lead anywhere.
    static std::optional<FileIdentity> of (const juce::File& file);
    // The path with every link resolved; an empty file when it doesn't exist.
    static juce::File realPathOf (const juce::File& file);
};

} // namespace vexa
