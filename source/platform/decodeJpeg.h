#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexa
{

// A JPEG from outside decoded with the system's libjpeg under an error
// handler that never returns into the library (it jumps back here), so a
// damaged file ends the decode instead of running on in a broken state.
// Invalid when the file is damaged, larger than maxSide on a side, or not
// greyscale or colour. Any thread.
juce::Image decodeJpeg (const void* data, size_t size, int maxSide);

} // namespace vexa
