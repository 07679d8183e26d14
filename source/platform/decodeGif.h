#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexa
{

// The first picture of a GIF from outside, on a canvas of the size its header
// announces, decoded here with every table, stack and pixel bounded (the
// framework's reader trusts the file's code sizes and palette indices).
// Invalid when the file is damaged or larger than maxSide on a side. Any thread.
juce::Image decodeGif (const void* data, size_t size, int maxSide);

} // namespace vexa
