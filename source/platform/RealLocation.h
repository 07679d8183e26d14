#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Where folders really are, links resolved (device and inode), for moves that
// must never copy a folder onto itself or delete what the copy shares. Any
// thread.
namespace RealLocation
{
    // Whether the target is the folder, lies inside it or holds it, wherever
    // links lead. A target not made yet is judged by the nearest folder above it.
    bool sharesRealLocation (const juce::File& folder, juce::File target);

    // Copies a folder as the library's walk sees it: links followed, each real
    // folder entered once, so a link back up the tree copies nothing and the
    // copy never copies itself. Each file is checked for its size.
    bool copyTree (const juce::File& from, const juce::File& to);
} // namespace RealLocation

} // namespace vexa
