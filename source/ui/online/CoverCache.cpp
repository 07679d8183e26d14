#include "ui/online/CoverCache.h"

namespace vexa
{

namespace
{
    constexpr size_t headerBytes = 64 * 1024;

    int bigEndian16 (const juce::uint8* p)
    {
        return (p[0] << 8) | p[1];
    }

    juce::Rectangle<int> jpegSize (const juce::uint8* data, size_t size)
    {
        size_t pos = 2;
        while (pos + 9 < size)
        {
            if (data[pos] != 0xff)
                return {};
            const auto marker = data[pos + 1];
            if (marker == 0xff)
            {
                ++pos;
                continue;
            }
            const auto length = (size_t) bigEndian16 (data + pos + 2);
            const auto isFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (isFrame)
                return { bigEndian16 (data + pos + 7), bigEndian16 (data + pos + 5) };
            if (length < 2)
                return {};
            pos += 2 + length;
        }
        return {};
    }
} // namespace

juce::File CoverCache::getCoverThumbsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("coverthumbs");
    if (! folder.isDirectory())
        folder.createDirectory();
    return folder;
}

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
    const auto* data = static_cast<const juce::uint8*> (header.getData());
    const auto size = header.getSize();

    if (size > 4 && data[0] == 0xff && data[1] == 0xd8)
        return jpegSize (data, size);

    if (size >= 24 && memcmp (data, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        const auto read32 = [data] (size_t at)
        { return (juce::int64) ((juce::uint32) data[at] << 24 | (juce::uint32) data[at + 1] << 16
                                | (juce::uint32) data[at + 2] << 8 | data[at + 3]); };
        const auto w = read32 (16), h = read32 (20);
        if (w <= 0 || h <= 0 || w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
            return {};
        return { (int) w, (int) h };
    }

    if (size >= 10 && (memcmp (data, "GIF87a", 6) == 0 || memcmp (data, "GIF89a", 6) == 0))
        return { data[6] | (data[7] << 8), data[8] | (data[9] << 8) };

    return {};
}

juce::Image CoverCache::loadCover (const juce::File& file, int side)
{
    const auto bytes = file.getSize();
    if (bytes <= 0 || bytes > maxFileBytes)
        return {};

    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
        return {};

    juce::MemoryBlock header (content.getData(), juce::jmin (content.getSize(), headerBytes));
    const auto announced = readImageSize (header);
    if (announced.isEmpty() || announced.getWidth() > maxImageSide || announced.getHeight() > maxImageSide)
        return {};

    // A cut-off JPEG still decodes, grey below the cut: it must end whole.
    const auto* data = static_cast<const juce::uint8*> (content.getData());
    auto end = content.getSize();
    while (end > 2 && (data[end - 1] == 0 || data[end - 1] == '\n' || data[end - 1] == '\r'))
        --end;
    if (data[0] == 0xff && data[1] == 0xd8 && ! (data[end - 2] == 0xff && data[end - 1] == 0xd9))
        return {};

    auto image = juce::ImageFileFormat::loadFrom (content.getData(), content.getSize());
    if (! image.isValid() || image.getWidth() != announced.getWidth() || image.getHeight() != announced.getHeight())
        return {};

    if (side > 0 && (image.getWidth() > side || image.getHeight() > side))
    {
        const auto scale = (double) side / (double) juce::jmax (image.getWidth(), image.getHeight());
        image = image.rescaled (juce::jmax (1, juce::roundToInt (image.getWidth() * scale)),
                                juce::jmax (1, juce::roundToInt (image.getHeight() * scale)),
                                juce::Graphics::mediumResamplingQuality);
    }
    return image;
}

bool CoverCache::isUsableCover (const juce::File& file)
{
    return loadCover (file, 1).isValid();
}

} // namespace vexa
