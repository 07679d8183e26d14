#pragma once

#include <cstddef>

namespace vexa
{

// Walks a value tree in the framework's binary form without building
// anything, so that damaged bytes are refused before the framework's reader
// trusts them: that reader reserves room for any number of children,
// allocates any binary length, recurses without limit and keeps looping over
// an exhausted stream. Every count and length is held to the bytes that are
// there. Any thread.
class TreeBytesCheck
{
public:
    // Deeper than any state this program writes (the library's folder tree
    // is the deepest part), shallow enough for the reader's recursion.
    static constexpr int maxDepth = 256;

    // True when the bytes are exactly one whole tree, nothing before or after.
    static bool isWholeTree (const void* data, size_t numBytes);
};

} // namespace vexa
