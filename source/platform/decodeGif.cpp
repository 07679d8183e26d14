/*
 * Walks the file's blocks in order through a bounds-checked Reader until the first picture, then
 * returns it. On the way it keeps two things that blocks before the picture may set: the palette
 * and the transparent index. The picture's sub-blocks are joined, decodeLzw turns them into
 * palette indices, and each index is placed on the canvas, with interlacedRow giving the row when
 * the picture is interlaced. A failed read or an unexpected block gives an invalid image, while
 * image data that breaks off after some pixels still gives a picture.
 */
#include "platform/decodeGif.h"

#include <array>
#include <vector>

namespace vexa
{

namespace
{
    constexpr int maxCodes = 4096;
    constexpr int maxCodeBits = 12;

    // Reads the file front to back; every read past the end fails.
    class Reader
    {
    public:
        Reader (const juce::uint8* d, size_t n) : data (d), size (n) {}

        bool byte (int& value)
        {
            if (at >= size)
                return false;
            value = data[at++];
            return true;
        }
        // Low byte first: the bytes 0x2c 0x01 read as 44 + 256 = 300.
        bool word (int& value)
        {
            int low = 0, high = 0;
            if (! byte (low) || ! byte (high))
                return false;
            value = low | (high << 8);
            return true;
        }
        bool skip (size_t n)
        {
            // Compared with what is left rather than as at + n, which could overflow. The position
            // never passes size, so the subtraction can't wrap.
            if (n > size - at)
                return false;
            at += n;
            return true;
        }
        const juce::uint8* here() const { return data + at; }

        // The sub-blocks of a block, appended to out when given; false when cut short.
        bool subBlocks (std::vector<juce::uint8>* out)
        {
            // Each sub-block is a length byte and that many bytes; a length of zero ends the
            // chain. Without out the bytes are only stepped over.
            for (;;)
            {
                int length = 0;
                if (! byte (length))
                    return false;
                if (length == 0)
                    return true;
                if ((size_t) length > size - at)
                    return false;
                if (out != nullptr)
                    out->insert (out->end(), data + at, data + at + length);
                at += (size_t) length;
            }
        }

    private:
        const juce::uint8* data;
        size_t size;
        size_t at = 0;
    };

    // LZW codes of a GIF's image data, least significant bit first, into
    // palette indices; stops at the end code, the end of the data or when
    // pixelCount indices have come out.
    std::vector<juce::uint8> decodeLzw (const std::vector<juce::uint8>& bytes, int minCodeBits, size_t pixelCount)
    {
        std::vector<juce::uint8> out;
        out.reserve (pixelCount);

        // With minCodeBits 2 the codes 0 to 3 are palette indices, 4 clears the table, 5 ends the
        // data, 6 is the first entry to be made, and codes start 3 bits wide.
        const int clear = 1 << minCodeBits, end = clear + 1;
        std::array<juce::uint16, maxCodes> prefix {};
        std::array<juce::uint8, maxCodes> suffix {};
        // One slot more than the table: the walk below may fill maxCodes slots, and the palette
        // index it ends on takes one after that.
        std::array<juce::uint8, maxCodes + 1> stack {};
        for (int i = 0; i < clear; ++i)
            suffix[(size_t) i] = (juce::uint8) i;

        int codeBits = minCodeBits + 1, next = clear + 2, previous = -1;
        juce::uint8 first = 0;
        size_t bit = 0;
        const auto totalBits = bytes.size() * 8;

        // A code is read only when all its bits are there, so the bit loop can't run past the
        // data.
        while (out.size() < pixelCount && bit + (size_t) codeBits <= totalBits)
        {
            int code = 0;
            // Codes cross byte borders: at 3 bits each, the third code is bits 6 and 7 of the
            // first byte and bit 0 of the second.
            for (int i = 0; i < codeBits; ++i, ++bit)
                code |= ((bytes[bit >> 3] >> (bit & 7)) & 1) << i;

            if (code == clear)
            {
                codeBits = minCodeBits + 1;
                next = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end)
                break;

            // The first code after a clear has no predecessor to extend, so it must be a plain
            // palette index and makes no table entry.
            if (previous < 0)
            {
                if (code >= clear)
                    break;
                first = (juce::uint8) code;
                out.push_back (first);
                previous = code;
                continue;
            }

            // A code may name the entry about to be made, never one beyond it.
            if (code > next || (code == next && next >= maxCodes))
                break;

            const auto incoming = code;
            size_t depth = 0;
            // The entry being made is the previous string plus that string's own first index. With
            // minCodeBits 2, the codes 1, 6 after a clear hit this: 6 is not in the table yet,
            // stands for 1 1, and the output is 1 1 1.
            if (code == next)
            {
                stack[depth++] = first;
                code = previous;
            }
            // Each entry's prefix is an older entry, so the walk ends within the table.
            while (code >= clear && depth < maxCodes)
            {
                // The walk meets the string's last index first; emptying the stack afterwards puts
                // it in reading order.
                stack[depth++] = suffix[(size_t) code];
                code = prefix[(size_t) code];
            }
            if (code >= clear)
                break;
            first = (juce::uint8) code;
            stack[depth++] = first;

            while (depth > 0 && out.size() < pixelCount)
                out.push_back (stack[--depth]);

            // The new entry is the previous string plus the first index of this one. A full table
            // stays as it is, with codes 12 bits wide, until a clear code comes.
            if (next < maxCodes)
            {
                prefix[(size_t) next] = (juce::uint16) previous;
                suffix[(size_t) next] = first;
                ++next;
                // Codes widen as soon as the next entry's number needs another bit: from 3 bits to
                // 4 when next reaches 8.
                if (next == (1 << codeBits) && codeBits < maxCodeBits)
                    ++codeBits;
            }
            previous = incoming;
        }
        return out;
    }

    // Row r of an interlaced picture as it is stored, to its place.
    int interlacedRow (int r, int height)
    {
        // Four passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
        // At height 10 they hold 2, 1, 2 and 5 rows, so stored row 3 is the first of the third
        // pass and belongs at row 2.
        const int starts[] { 0, 4, 2, 1 }, steps[] { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
        {
            const auto rows = (height - starts[pass] + steps[pass] - 1) / steps[pass];
            if (r < rows)
                return starts[pass] + r * steps[pass];
            r -= juce::jmax (0, rows);
        }
        return -1;
    }
} // namespace

juce::Image decodeGif (const void* bytes, size_t size, int maxSide)
{
    // The signature and version take 6 bytes, the canvas size, flags and two bytes unused here
    // another 7.
    if (bytes == nullptr || size < 13)
        return {};

    Reader in (static_cast<const juce::uint8*> (bytes), size);
    if (! in.skip (6))
        return {};

    int width = 0, height = 0, flags = 0, unused = 0;
    if (! in.word (width) || ! in.word (height) || ! in.byte (flags) || ! in.byte (unused) || ! in.byte (unused))
        return {};
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return {};

    std::array<juce::uint32, 256> palette {};
    // The low three bits give the size, from 2 entries at 0 to 256 at 7, so the table can't
    // overflow. Entries the file leaves out stay zero, and a picture's own palette replaces the
    // shared one completely.
    const auto readPalette = [&in, &palette] (int packed)
    {
        const auto entries = 2 << (packed & 7);
        const auto* colours = in.here();
        if (! in.skip ((size_t) entries * 3))
            return false;
        palette.fill (0);
        for (int i = 0; i < entries; ++i)
            palette[(size_t) i] = 0xff000000u | (juce::uint32) colours[i * 3] << 16 | (juce::uint32) colours[i * 3 + 1] << 8 | colours[i * 3 + 2];
        return true;
    };
    if ((flags & 0x80) != 0 && ! readPalette (flags))
        return {};

    int transparent = -1;
    for (;;)
    {
        int introducer = 0;
        if (! in.byte (introducer) || introducer == 0x3b)
            return {};

        if (introducer == 0x21)
        {
            int label = 0;
            if (! in.byte (label))
                return {};
            std::vector<juce::uint8> block;
            if (! in.subBlocks (label == 0xf9 ? &block : nullptr))
                return {};
            // Bit 0 of the first byte says that the fourth holds the transparent index.
            if (label == 0xf9 && block.size() >= 4 && (block[0] & 1) != 0)
                transparent = block[3];
            continue;
        }

        if (introducer != 0x2c)
            return {};

        int left = 0, top = 0, frameWidth = 0, frameHeight = 0, frameFlags = 0, minCodeBits = 0;
        if (! in.word (left) || ! in.word (top) || ! in.word (frameWidth) || ! in.word (frameHeight) || ! in.byte (frameFlags))
            return {};
        if ((frameFlags & 0x80) != 0 && ! readPalette (frameFlags))
            return {};
        if (! in.byte (minCodeBits) || minCodeBits < 1 || minCodeBits > 11)
            return {};
        // The frame has a size of its own, apart from the canvas; this bounds the pixel count that
        // decodeLzw reserves memory for.
        if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > maxSide || frameHeight > maxSide)
            return {};

        // Joined before decoding, because a code may begin in one sub-block and end in the next.
        std::vector<juce::uint8> data;
        if (! in.subBlocks (&data))
            return {};

        const auto indices = decodeLzw (data, minCodeBits, (size_t) frameWidth * (size_t) frameHeight);
        if (indices.empty())
            return {};

        const auto hasAlpha = transparent >= 0;
        // Cleared at the start, since a frame smaller than the canvas or data that ends early
        // leaves pixels unwritten.
        juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const auto interlaced = (frameFlags & 0x40) != 0;

        for (size_t i = 0; i < indices.size(); ++i)
        {
            const auto row = (int) (i / (size_t) frameWidth), column = (int) (i % (size_t) frameWidth);
            const auto y = top + (interlaced ? interlacedRow (row, frameHeight) : row);
            const auto x = left + column;
            // The frame may reach over the canvas edge; those pixels are dropped.
            if (x < 0 || y < 0 || x >= width || y >= height)
                continue;
            const auto index = indices[i];
            const auto colour = (int) index == transparent ? juce::Colours::transparentBlack : juce::Colour (palette[index]);
            pixels.setPixelColour (x, y, colour);
        }
        return image;
    }
}

} // namespace vexa
