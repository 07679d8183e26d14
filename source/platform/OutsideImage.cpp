#include "platform/OutsideImage.h"

#include "platform/decodeGif.h"
#include "platform/decodeJpeg.h"

#include <cstring>
#include <limits>

namespace vexa
{

namespace
{
    // Header fields are read from this much of the file at most.
    constexpr size_t headerBytes = 64 * 1024;

    enum class Format { none, png, jpeg, gif };

    Format formatOf (const juce::uint8* data, size_t size)
    {
        if (size > 4 && data[0] == 0xff && data[1] == 0xd8)
            return Format::jpeg;
        if (size >= 8 && std::memcmp (data, "\x89PNG\r\n\x1a\n", 8) == 0)
            return Format::png;
        if (size >= 6 && (std::memcmp (data, "GIF87a", 6) == 0 || std::memcmp (data, "GIF89a", 6) == 0))
            return Format::gif;
        return Format::none;
    }

    int bigEndian16 (const juce::uint8* p)
    {
        return (p[0] << 8) | p[1];
    }

    juce::Rectangle<int> jpegSize (const juce::uint8* data, size_t size)
    {
        size = juce::jmin (size, headerBytes);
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

    juce::Rectangle<int> pngSize (const juce::uint8* data, size_t size)
    {
        // The first chunk must be the header.
        if (size < 24 || std::memcmp (data + 12, "IHDR", 4) != 0)
            return {};
        const auto read32 = [data] (size_t at)
        { return (juce::int64) ((juce::uint32) data[at] << 24 | (juce::uint32) data[at + 1] << 16
                                | (juce::uint32) data[at + 2] << 8 | data[at + 3]); };
        const auto w = read32 (16), h = read32 (20);
        if (w <= 0 || h <= 0 || w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
            return {};
        return { (int) w, (int) h };
    }

    juce::Rectangle<int> gifSize (const juce::uint8* data, size_t size)
    {
        if (size < 10)
            return {};
        return { data[6] | (data[7] << 8), data[8] | (data[9] << 8) };
    }

    // A JPEG ends at its end marker; zeroes or line ends a server added behind it are allowed.
    bool jpegEndsWhole (const juce::uint8* data, size_t size)
    {
        auto end = size;
        while (end > 2 && (data[end - 1] == 0 || data[end - 1] == '\n' || data[end - 1] == '\r'))
            --end;
        return end >= 4 && data[end - 2] == 0xff && data[end - 1] == 0xd9;
    }
} // namespace

juce::Rectangle<int> OutsideImage::readAnnouncedSize (const void* bytes, size_t size)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);
    if (data == nullptr)
        return {};

    switch (formatOf (data, size))
    {
        case Format::jpeg: return jpegSize (data, size);
        case Format::png: return pngSize (data, size);
        case Format::gif: return gifSize (data, size);
        case Format::none: break;
    }
    return {};
}

juce::Image OutsideImage::decode (const void* bytes, size_t size, int maxSide)
{
    const auto* data = static_cast<const juce::uint8*> (bytes);
    if (data == nullptr || size == 0 || size > maxBytes)
        return {};

    const auto announced = readAnnouncedSize (data, size);
    if (announced.isEmpty() || announced.getWidth() > maxSide || announced.getHeight() > maxSide)
        return {};

    juce::MemoryInputStream in (data, size, false);
    juce::Image image;

    switch (formatOf (data, size))
    {
        // The framework's JPEG and GIF readers are not safe with damaged
        // files (its JPEG error handler returns into the library, its GIF
        // reader trusts code sizes and indices): ours take those.
        case Format::jpeg:
            if (! jpegEndsWhole (data, size))
                return {};
            image = decodeJpeg (data, size, maxSide);
            break;
        case Format::png:
            image = juce::PNGImageFormat().decodeImage (in);
            break;
        case Format::gif:
            image = decodeGif (data, size, maxSide);
            break;
        case Format::none:
            return {};
    }

    if (! image.isValid() || image.getWidth() != announced.getWidth() || image.getHeight() != announced.getHeight())
        return {};
    return image;
}

juce::Image OutsideImage::decodeFile (const juce::File& file, int maxSide)
{
    const auto bytes = file.getSize();
    if (bytes <= 0 || (juce::uint64) bytes > maxBytes)
        return {};

    juce::MemoryBlock content;
    if (! file.loadFileAsData (content) || content.getSize() > maxBytes)
        return {};
    return decode (content.getData(), content.getSize(), maxSide);
}

} // namespace vexa
