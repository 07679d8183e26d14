#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexa
{

// Decodes a picture that came from outside the product (a server's cover, a
// file another program wrote): only PNG, JPEG or GIF, told by their bytes, not
// by a name. Nothing reaches a decoder until its header announces a size
// within the limits, so a hostile file can neither blow the memory up nor
// reach the decoders with a size they cannot hold; a JPEG must end whole (a
// cut-off one decodes grey below the cut). PNGs go to the framework's reader
// (patched: patches/juce-png-error-jump.patch), JPEGs and GIFs to decoders
// of our own whose error handling is sound. Any thread.
class OutsideImage
{
public:
    // The pixel size a JPEG, PNG or GIF header announces; empty for anything
    // else (HTML, a cut-off header, an empty file).
    static juce::Rectangle<int> readAnnouncedSize (const void* data, size_t size);

    // The image, or an invalid one when the bytes are no image we decode, are
    // larger than maxBytes, announce a side above maxSide, or decode to a size
    // other than the announced one.
    static juce::Image decode (const void* data, size_t size, int maxSide = defaultMaxSide);
    static juce::Image decodeFile (const juce::File& file, int maxSide = defaultMaxSide);

    static constexpr int defaultMaxSide = 4096;
    static constexpr size_t maxBytes = 16 * 1024 * 1024;
};

} // namespace vexa
