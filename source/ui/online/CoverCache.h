#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexa
{

// The disk cache of pack covers, the folder "coverthumbs" of the user's own
// temporary folder, one file per pack title; and the checks a cover passes
// before it is kept or drawn. Any thread.
class CoverCache
{
public:
    // Created when missing.
    static juce::File getCoverThumbsFolder();
    // The title's framework hash as unsigned lower-case hex, then ".jpg".
    static juce::String coverFileName (const juce::String& title);
    static juce::File coverFile (const juce::String& title);

    // The pixel size a JPEG, PNG or GIF header announces; empty for anything
    // else (HTML, a cut-off header, an empty file).
    static juce::Rectangle<int> readImageSize (const juce::MemoryBlock& header);
    // The cover decoded and scaled to fit side × side; invalid when the file
    // is not an image we draw, too large to decode or cut short.
    static juce::Image loadCover (const juce::File& file, int side);
    static bool isUsableCover (const juce::File& file);

    static constexpr int maxImageSide = 4096;
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
};

} // namespace vexa
