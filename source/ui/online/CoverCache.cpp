/*
 * Maps a pack title to its file in the cover folder and decodes such files within limits on bytes
 * and pixels. It keeps no state of its own; CoverLoader does the locking per title around these
 * calls.
 */
#include "ui/online/CoverCache.h"

#include "platform/OutsideImage.h"
#include "platform/PrivateTempFolder.h"

namespace vexa
{

juce::File CoverCache::getCoverThumbsFolder()
{
    return PrivateTempFolder::folder ("coverthumbs");
}

// The cast to unsigned keeps a negative hash from giving a minus sign: -1 becomes "ffffffff.jpg".
juce::String CoverCache::coverFileName (const juce::String& title)
{
    return juce::String::toHexString ((int) (juce::uint32) title.hashCode()) + ".jpg";
}

juce::File CoverCache::coverFile (const juce::String& title)
{
    return getCoverThumbsFolder().getChildFile (coverFileName (title));
}

juce::Rectangle<int> CoverCache::readImageSize (const juce::MemoryBlock& header)
{
    return OutsideImage::readAnnouncedSize (header.getData(), header.getSize());
}

juce::Image CoverCache::loadCover (const juce::File& file, int side)
{
    static_assert (maxFileBytes <= (juce::int64) OutsideImage::maxBytes);
    if (file.getSize() > maxFileBytes)
        return {};

    auto image = OutsideImage::decodeFile (file, maxImageSide);
    if (! image.isValid())
        return {};

    // Only shrinks, keeping the proportions: 600 by 300 at side 100 becomes 100 by 50. A very thin
    // image would round to 0 pixels, so each side stays at least 1. A side of 0 leaves the full
    // size.
    if (side > 0 && (image.getWidth() > side || image.getHeight() > side))
    {
        const auto scale = (double) side / (double) juce::jmax (image.getWidth(), image.getHeight());
        image = image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * scale)),
                                juce::jmax (1, juce::roundToInt (image.getHeight() * scale)),
                                juce::Graphics::mediumResamplingQuality);
    }
    return image;
}

// Side 1 still decodes the whole image; only the result is tiny.
bool CoverCache::isUsableCover (const juce::File& file)
{
    return loadCover (file, 1).isValid();
}

} // namespace vexa
