// Feeds damaged PNG, JPEG and GIF covers to the image decoders, each case in
// a child process of its own, and counts what goes wrong: crashes, hangs and
// the memory a case takes. Two paths: "product" is what the product does with
// a picture from outside (OutsideImage: its size checks, then the decoder);
// "framework" hands the PNGs straight to the framework's (patched) PNG reader,
// the one framework reader the product uses on outside files, skipping files
// whose header announces a picture above the product's limit (their memory
// is not bounded there, by design of the checks) and the other formats.
//
// Cases are made from small images written here (PNG with and without
// alpha, JPEG at two sizes, a GIF): cut short, replaced by random bytes of
// the same size, bits flipped, a chunk or marker type changed, header sizes
// set to 0/1/4097/65535/2^31-1, chunk and segment lengths changed, a piece
// cut out or repeated, and mixtures. Half of the damaged PNGs get their
// chunk checksums mended so the damage reaches past the checksum test. Case
// i of a seed is the same file on every machine. The case "known" is a cover
// that once crashed the product: a PNG header followed by a chunk "IDA\xff".
//
//   vexa_damaged_image --run --seed S --cases N [--only i,j,...] [--only-file F] [--work DIR]
//                      [--parallel P] [--timeout-seconds T] [--rss-budget-mb M] [--keep-cases]
//   vexa_damaged_image --case FILE --path product|framework
//
// --run prints one table row per path and exits 1 when any case failed.

#include "CaseChildren.h"
#include "platform/OutsideImage.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>

namespace
{
using vexa::hostcheck::ChildOutcome;
using Bytes = std::vector<juce::uint8>;

//==============================================================================
// Base images

juce::Image picture (int width, int height, bool alpha)
{
    // Each colour channel wraps at 256, so red at x = 37 is 259, stored as 3. Alpha runs from 64
    // to 255: at (10, 20) it is 64 + 200 % 192 = 72.
    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 11), (juce::uint8) ((x + y) * 3),
                                                  (juce::uint8) (alpha ? 64 + (x * y) % 192 : 255)));
    return image;
}

// Returns a copy of the written bytes, because the stream that owns the buffer ends with this
// function.
Bytes encoded (juce::ImageFileFormat& format, const juce::Image& image)
{
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    const auto* data = static_cast<const juce::uint8*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// Low byte first, as GIF stores numbers: 300 goes in as 0x2c, 0x01. PNG and JPEG fields are high
// byte first and need write32 or explicit shifts.
void put16le (Bytes& b, int value)
{
    b.push_back ((juce::uint8) (value & 0xff));
    b.push_back ((juce::uint8) ((value >> 8) & 0xff));
}

// A GIF of 256 colours whose LZW stream starts over every 254 codes, so the
// codes stay 9 bits wide: simple to write, ordinary to read.
Bytes gif (int width, int height)
{
    Bytes b { 'G', 'I', 'F', '8', '9', 'a' };
    put16le (b, width);
    put16le (b, height);
    // 0xf7 announces a global table of 2^(7+1) = 256 colours, which is why exactly 768 bytes of
    // colours follow.
    b.insert (b.end(), { 0xf7, 0, 0 });
    for (int i = 0; i < 256; ++i)
        b.insert (b.end(), { (juce::uint8) i, (juce::uint8) (255 - i), (juce::uint8) (i * 3) });
    b.push_back (0x2c);
    put16le (b, 0);
    put16le (b, 0);
    put16le (b, width);
    put16le (b, height);
    b.push_back (0);
    // A minimum code size of 8 makes 256 the clear code, 257 the end code and 9 bits the first
    // code width.
    b.push_back (8);

    Bytes packed;
    juce::uint32 bits = 0;
    int count = 0;
    // Codes are packed from the lowest bit up. At most 7 bits are left over between calls, so the
    // accumulator holds no more than 16 bits at once.
    const auto code = [&] (int value)
    {
        bits |= (juce::uint32) value << count;
        count += 9;
        while (count >= 8)
        {
            packed.push_back ((juce::uint8) (bits & 0xff));
            bits >>= 8;
            count -= 8;
        }
    };
    code (256);
    for (int i = 0, run = 0; i < width * height; ++i)
    {
        // A clear code goes out before every 254th pixel, leaving 253 pixels per run. They add at
        // most 252 table entries, 258 to 509, so the reader's table stays below 512 and the width
        // at 9 bits.
        if (++run == 254)
            code (256), run = 1;
        // The mask keeps the value in 0 to 255, so a pixel can't come out as the clear code, the
        // end code or a table entry.
        code ((i * 37 + i / width) & 0xff);
    }
    // For the 32 by 24 image this makes 773 codes: 768 pixels, four clears and the end. That is
    // 6957 bits, so 5 bits remain and fill one last byte, 870 in all.
    code (257);
    if (count > 0)
        packed.push_back ((juce::uint8) (bits & 0xff));

    // A sub-block's length is a single byte, hence pieces of at most 255. The 870 bytes become
    // three blocks of 255 and one of 105, and the zero length after the loop ends the list.
    for (size_t at = 0; at < packed.size(); at += 255)
    {
        const auto n = std::min ((size_t) 255, packed.size() - at);
        b.push_back ((juce::uint8) n);
        b.insert (b.end(), packed.begin() + (long) at, packed.begin() + (long) (at + n));
    }
    b.push_back (0);
    b.push_back (0x3b);
    return b;
}

// The order must match the names in baseName. numBases is a count, used by makeCase to turn an
// index into a base.
enum Base { pngRgb, pngAlpha, jpegLarge, jpegSmall, gifBase, numBases };
const char* baseName (int base)
{
    static const char* names[] { "png", "png alpha", "jpeg", "jpeg small", "gif" };
    return names[base];
}
bool isPng (int base) { return base == pngRgb || base == pngAlpha; }
bool isJpeg (int base) { return base == jpegLarge || base == jpegSmall; }

Bytes makeBase (int base)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    switch (base)
    {
        case pngRgb: return encoded (png, picture (64, 48, false));
        case pngAlpha: return encoded (png, picture (40, 40, true));
        case jpegLarge: jpeg.setQuality (0.8f); return encoded (jpeg, picture (64, 48, false));
        // 33 by 17 is no multiple of 8, so the right and bottom blocks are only partly covered by
        // the picture, unlike the 64 by 48 one.
        case jpegSmall: jpeg.setQuality (0.3f); return encoded (jpeg, picture (33, 17, false));
        default: return gif (32, 24);
    }
}

//==============================================================================
// Structure: PNG chunks, JPEG segments, GIF fields

juce::uint32 read32 (const Bytes& b, size_t at)
{
    return (juce::uint32) b[at] << 24 | (juce::uint32) b[at + 1] << 16 | (juce::uint32) b[at + 2] << 8 | b[at + 3];
}

void write32 (Bytes& b, size_t at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (juce::uint8) (value >> (24 - 8 * i));
}

// The checksum PNG uses, driven by a table that is built once on the first call. Over a chunk it
// must cover the type and the data, but not the length.
juce::uint32 crc32 (const juce::uint8* data, size_t size)
{
    static const auto table = []
    {
        std::array<juce::uint32, 256> t {};
        for (juce::uint32 n = 0; n < 256; ++n)
        {
            auto c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    juce::uint32 c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The offsets of the PNG chunks that lie whole inside the file.
std::vector<size_t> pngChunks (const Bytes& b)
{
    std::vector<size_t> chunks;
    // Starts after the 8-byte signature. The 12 is what a chunk has besides its data: length, type
    // and checksum.
    for (size_t at = 8; at + 12 <= b.size();)
    {
        const auto length = (size_t) read32 (b, at);
        // Subtracting on the right can't wrap, since the loop condition has ensured at + 12 fits.
        // The walk stops at the first chunk that runs past the end, so chunks behind a damaged
        // length are not found.
        if (length > b.size() - at - 12)
            break;
        chunks.push_back (at);
        at += 12 + length;
    }
    return chunks;
}

// Changes checksums only, following the lengths as they now stand in the file. A chunk that
// doesn't fit in the file keeps its old checksum.
void mendPngChecksums (Bytes& b)
{
    for (const auto at : pngChunks (b))
    {
        const auto length = (size_t) read32 (b, at);
        // For a first chunk of length 13 at offset 8, the sum covers 17 bytes from offset 12 and
        // is stored at 29.
        write32 (b, at + 8 + length, crc32 (b.data() + at + 4, length + 4));
    }
}

// The offsets of the JPEG markers up to the start of the scan.
std::vector<size_t> jpegSegments (const Bytes& b)
{
    std::vector<size_t> segments;
    for (size_t at = 2; at + 4 <= b.size();)
    {
        if (b[at] != 0xff)
            break;
        segments.push_back (at);
        // The start of scan is listed too, but the walk ends there because compressed data follows
        // instead of further segments.
        if (b[at + 1] == 0xda)
            break;
        // The length counts its own two bytes but not the marker's. Even a damaged length of 0
        // moves on by 2, so the loop ends.
        at += 2 + (size_t) ((b[at + 2] << 8) | b[at + 3]);
    }
    return segments;
}

// Damage draws from this with a fixed bound of 5, to be kept equal to the number of entries. JPEG
// and GIF keep just the low 16 bits, so 0x7fffffff becomes 65535 there.
const juce::uint32 absurdSides[] { 0, 1, 4097, 65535, 0x7fffffff };

//==============================================================================
// Damage

enum Kind { truncated, noise, bitFlips, typeChanged, sizeField, lengthField, spliced, mixed, numKinds };
const char* kindName (int kind)
{
    static const char* names[] { "truncated", "noise", "bit flips", "type", "size", "length", "spliced", "mixed" };
    return names[kind];
}

// The name is also the file name in the cases folder, and the description is what a failure report
// shows. An index of -1 marks the case that isn't made from the seed.
struct Case
{
    int index = 0;
    juce::String name;
    Bytes bytes;
    juce::String description;
};

// Applies one kind of damage in place and appends the details to the description. In a mixture b
// may already be shortened, even to nothing, so each branch checks what it touches. The number and
// order of random draws decide what a case contains: an added or moved draw changes the cases that
// pass through it.
void damage (int kind, int base, Bytes& b, juce::Random& random, std::ostringstream& what)
{
    // The bound is at least 1 because nextInt needs a positive one. For an empty file the result
    // is 0, which is then not a valid index.
    const auto anywhere = [&] { return (size_t) random.nextInt ((int) std::max ((size_t) 1, b.size())); };

    switch (kind)
    {
        case truncated:
        {
            // The new size is always below the old one unless the file is already empty; 0 is
            // possible and gives an empty file.
            const auto size = anywhere();
            b.resize (size);
            what << " to " << size;
            break;
        }
        case noise:
            for (auto& byte : b)
                byte = (juce::uint8) random.nextInt (256);
            break;
        case bitFlips:
            for (int i = 0, n = 1 + random.nextInt (8); i < n && ! b.empty(); ++i)
            {
                // Half of the flips are aimed at the first 128 bytes, where the headers are; the
                // others fall anywhere. Two flips can hit the same bit and cancel out.
                const auto at = random.nextBool() ? (size_t) random.nextInt ((int) std::min (b.size(), (size_t) 128)) : anywhere();
                b[at] ^= (juce::uint8) (1 << random.nextInt (8));
                what << " " << at;
            }
            break;
        case typeChanged:
            if (isPng (base))
            {
                const auto chunks = pngChunks (b);
                if (chunks.empty())
                    break;
                // The 4 skips the chunk's length, and the draw then picks one of the four type
                // letters.
                const auto at = chunks[(size_t) random.nextInt ((int) chunks.size())] + 4 + (size_t) random.nextInt (4);
                b[at] = (juce::uint8) random.nextInt (256);
                what << " chunk type at " << at;
            }
            else if (isJpeg (base))
            {
                const auto segments = jpegSegments (b);
                if (segments.empty())
                    break;
                const auto at = segments[(size_t) random.nextInt ((int) segments.size())] + 1;
                // The first marker byte stays 0xff, so the segment is still recognised as one. Its
                // code becomes a value from 0xc0 to 0xff.
                b[at] = (juce::uint8) (0xc0 + random.nextInt (64));
                what << " marker at " << at;
            }
            else if (b.size() > 800)
            {
                // Offset 781 is the byte 0x2c that opens the image block, right after the colour
                // table.
                const auto at = (size_t) 13 + 768;
                b[at] = (juce::uint8) random.nextInt (256);
                what << " block at " << at;
            }
            break;
        case sizeField:
        {
            const auto side = absurdSides[random.nextInt (5)];
            const auto both = random.nextBool();
            if (isPng (base) && b.size() >= 24)
            {
                // Width is at 16, after the signature (8), the chunk length (4) and the type (4),
                // and height at 20. Without "both", a PNG gets a new width but a JPEG a new
                // height.
                write32 (b, 16, side);
                if (both)
                    write32 (b, 20, side);
            }
            else if (isJpeg (base))
            {
                for (const auto at : jpegSegments (b))
                    if (b[at + 1] == 0xc0 && at + 9 <= b.size())
                    {
                        // In a frame header the marker, length and sample precision take 5 bytes,
                        // then come height and width. A side of 4097 is written as 0x10, 0x01.
                        b[at + 5] = (juce::uint8) (side >> 8), b[at + 6] = (juce::uint8) side;
                        if (both)
                            b[at + 7] = (juce::uint8) (side >> 8), b[at + 8] = (juce::uint8) side;
                    }
            }
            else if (b.size() > 13 + 768 + 9)
            {
                // The screen, the image or both.
                const auto at = random.nextBool() ? (size_t) 6 : (size_t) 13 + 768 + 5;
                // One draw has picked a single place: 6 for the screen or 786 for the image.
                // "both" refers to the width and height at that place. The last index touched is
                // 789, within the size checked above.
                b[at] = (juce::uint8) side, b[at + 1] = (juce::uint8) (side >> 8);
                if (both)
                    b[at + 2] = (juce::uint8) side, b[at + 3] = (juce::uint8) (side >> 8);
            }
            what << " side " << side << (both ? " both" : "");
            break;
        }
        case lengthField:
            if (isPng (base))
            {
                const auto chunks = pngChunks (b);
                if (chunks.empty())
                    break;
                const auto at = chunks[(size_t) random.nextInt ((int) chunks.size())];
                // The last two are near misses based on the real length: 13 gives 14 and 6. They
                // are worked out before the write replaces the old value.
                const juce::uint32 lengths[] { 0, 1, 0x7fffffff, 0xffffffff, read32 (b, at) + 1, read32 (b, at) / 2 };
                write32 (b, at, lengths[random.nextInt (6)]);
                what << " chunk length at " << at << " " << read32 (b, at);
            }
            else if (isJpeg (base))
            {
                const auto segments = jpegSegments (b);
                if (segments.empty())
                    break;
                const auto at = segments[(size_t) random.nextInt ((int) segments.size())] + 2;
                // 0 and 1 are below the smallest possible length of 2, since the field counts
                // itself.
                const int lengths[] { 0, 1, 2, 0xffff, 0x7f00 };
                const auto length = lengths[random.nextInt (5)];
                b[at] = (juce::uint8) (length >> 8), b[at + 1] = (juce::uint8) length;
                what << " segment length at " << at << " " << length;
            }
            else
            {
                // The LZW code size or a sub-block's size.
                const auto at = random.nextBool() ? (size_t) 13 + 768 + 10 : (size_t) 13 + 768 + 11;
                if (at < b.size())
                    b[at] = (juce::uint8) random.nextInt (256);
                // 791 is the LZW code size and 792 the length of the first sub-block. The
                // description names the offset even when the file was too short to hold it.
                what << " field at " << at;
            }
            break;
        case spliced:
        {
            const auto from = anywhere(), length = (size_t) random.nextInt (64) + 1;
            // The piece is clipped at the end of the file: from 980 with length 64 in 1000 bytes
            // takes 20. The description still shows the drawn length.
            const auto end = std::min (b.size(), from + length);
            if (random.nextBool())
            {
                b.erase (b.begin() + (long) from, b.begin() + (long) end);
                what << " cut " << from << "+" << length;
            }
            else
            {
                // The piece is copied out first, because a vector can't insert a range of its own
                // elements.
                const Bytes piece (b.begin() + (long) from, b.begin() + (long) end);
                b.insert (b.begin() + (long) anywhere(), piece.begin(), piece.end());
                what << " repeated " << from << "+" << length;
            }
            break;
        }
        // Only mixed ends up here; makeCase splits it into single kinds before calling.
        default:
            break;
    }
}

Case makeCase (juce::int64 seed, int index)
{
    Case c;
    c.index = index;
    const auto base = index % numBases;
    // Bases change fastest, so any 40 consecutive indices pair each base with each kind once.
    // Index 47 gives base 2 and kind 9 % 8 = 1: a JPEG of noise.
    const auto kind = (index / numBases) % numKinds;
    c.name = "case-" + juce::String (index);
    c.bytes = makeBase (base);
    // Each case has a generator of its own, so a case picked with --only comes out the same as in
    // a full run.
    juce::Random random (seed * 1000003 + index);
    std::ostringstream what;
    what << baseName (base) << " " << kindName (kind);

    if (kind == mixed)
        for (int i = 0, n = 2 + random.nextInt (3); i < n; ++i)
        {
            const auto k = random.nextInt (spliced + 1);
            what << " [" << kindName (k);
            damage (k, base, c.bytes, random, what);
            what << "]";
        }
    else
        damage (kind, base, c.bytes, random, what);

    // Mending comes after all the damage, so that the checksums match the final bytes. Noise is
    // left out, as it has no chunks to mend.
    if (isPng (base) && kind != noise && random.nextBool())
    {
        mendPngChecksums (c.bytes);
        what << ", checksums mended";
    }
    c.description = what.str();
    return c;
}

// A PNG header, then a critical chunk of an unknown type: 100 bytes.
Case knownCase()
{
    Case c;
    c.index = -1;
    c.name = "known";
    c.description = "png, then a chunk of type IDA\\xff";
    auto& b = c.bytes;
    b = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
    // 16 by 16 pixels, 8 bits per channel, RGB.
    const juce::uint8 header[] { 0, 0, 0, 16, 0, 0, 0, 16, 8, 2, 0, 0, 0 };
    b.insert (b.end(), std::begin (header), std::end (header));
    b.resize (b.size() + 4);
    // The checksum covers the 4 type bytes and 13 header bytes from offset 12. With it the file is
    // 33 bytes long.
    write32 (b, b.size() - 4, crc32 (b.data() + 12, 17));
    // Taken before the length field is added, so the 12 stands for the chunk's length, type and
    // checksum: 100 - 33 - 12 = 55.
    const auto length = (juce::uint32) (100 - b.size() - 12);
    b.resize (b.size() + 4);
    write32 (b, b.size() - 4, length);
    b.insert (b.end(), { 'I', 'D', 'A', 0xff });
    // Data and checksum are both filled with 0x55, so the checksum is not computed for this chunk.
    b.resize (b.size() + length + 4, 0x55);
    return c;
}

//==============================================================================
// One case, in the child

int runCase (const juce::File& file, const juce::String& path)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    juce::Image image;

    if (path == "framework")
    {
        // The size is read from the header before the decoder runs, so a picture over the limit is
        // skipped without its pixels being allocated.
        const auto announced = vexa::OutsideImage::readAnnouncedSize (content.getData(), content.getSize());
        const auto isPngFile = content.getSize() >= 4 && std::memcmp (content.getData(), "\x89PNG", 4) == 0;
        if (! isPngFile || announced.getWidth() > vexa::OutsideImage::defaultMaxSide
            || announced.getHeight() > vexa::OutsideImage::defaultMaxSide)
        {
            std::cout << "RESULT skipped=1 decoded=0 rss=" << vexa::hostcheck::peakResidentKb() << std::endl;
            return 0;
        }
        // The stream reads from content without copying it, so content must live until decoding is
        // done.
        juce::MemoryInputStream in (content, false);
        image = juce::PNGImageFormat().decodeImage (in);
    }
    else
    {
        image = vexa::OutsideImage::decode (content.getData(), content.getSize());
    }

    std::cout << "RESULT skipped=0 decoded=" << (image.isValid() ? 1 : 0) << " width=" << image.getWidth()
              << " height=" << image.getHeight() << " rss=" << vexa::hostcheck::peakResidentKb() << std::endl;
    return 0;
}

//==============================================================================
// The run

int run (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);
    const auto options = vexa::hostcheck::runOptions (argc, argv, "vexa-damaged-image");
    const auto seed = (juce::int64) options.seed;
    const auto& indices = options.indices;
    const auto parallel = options.parallel;
    const auto timeout = options.timeoutSeconds;
    const auto budgetKb = options.budgetKb;
    const juce::File work (options.work);

    // The whole work folder is wiped first, so that files and logs of an earlier run don't mix
    // with this one. It must not hold anything worth keeping.
    work.deleteRecursively();
    const auto caseFolder = work.getChildFile ("cases");
    caseFolder.createDirectory();

    // The known case is in every run, also when --only selects a few others.
    std::vector<Case> cases { knownCase() };
    for (const auto index : indices)
        cases.push_back (makeCase (seed, index));
    for (auto& c : cases)
    {
        caseFolder.getChildFile (c.name).replaceWithData (c.bytes.data(), c.bytes.size());
        c.bytes.clear();
    }

    const auto self = vexa::hostcheck::currentExecutable();
    bool allPassed = true;

    std::cout << "seed " << seed << options.seedOrigin << ", " << cases.size() << " cases per path, timeout " << timeout
              << " s, memory budget " << budgetKb / 1024 << " MB\n\n";
    std::cout << "| path | cases | decoded | refused | skipped | crashes | hangs | excess memory | other | peak RSS |\n"
                 "|---|---|---|---|---|---|---|---|---|---|\n";

    for (const auto* path : { "product", "framework" })
    {
        std::vector<vexa::hostcheck::ChildCommand> commands;
        // Commands are built in the order of cases, and the loop over the outcomes relies on this
        // to pair outcome i with case i.
        for (const auto& c : cases)
            commands.push_back ({ { self, "--case", caseFolder.getChildFile (c.name).getFullPathName().toStdString(), "--path", path },
                                  work.getChildFile ("home").getFullPathName().toStdString() });

        // Each path has a log folder of its own, so the second path doesn't write over the logs of
        // the first.
        const auto outcomes = vexa::hostcheck::runChildren (commands, parallel, std::chrono::seconds (timeout),
                                                            work.getChildFile (juce::String ("logs-") + path)
                                                                .getFullPathName()
                                                                .toStdString());
        int decoded = 0, refused = 0, skipped = 0, crashes = 0, hangs = 0, excess = 0, other = 0;
        long peakKb = 0;
        std::vector<std::string> failures;

        for (size_t i = 0; i < outcomes.size(); ++i)
        {
            const auto& o = outcomes[i];
            const auto rssKb = o.ownPeakRssKb();
            peakKb = std::max (peakKb, rssKb);
            std::string fault;

            // The order of the tests counts: a child must have ended well and printed a RESULT
            // before its values are read, and "skipped" comes before "decoded" because skipped
            // cases also report decoded=0. Refused is what remains, and it is no failure.
            if (o.kind == ChildOutcome::Kind::crashed)
                ++crashes, fault = o.describe();
            else if (o.kind == ChildOutcome::Kind::hung)
                ++hangs, fault = o.describe();
            else if (! o.passed() || o.log.find ("RESULT ") == std::string::npos)
                ++other, fault = o.describe() + " without a result";
            else if (vexa::hostcheck::valueAfter (o.log, "skipped") == 1.0)
                ++skipped;
            else if (vexa::hostcheck::valueAfter (o.log, "decoded") == 1.0)
                ++decoded;
            else
                ++refused;

            // Counted on top of the outcome above, so a case can be in the decoded column and here
            // as well. It then fails the run even though it decoded.
            if (rssKb > budgetKb)
                ++excess, fault += " peak RSS " + std::to_string (rssKb / 1024) + " MB";

            if (! fault.empty())
                failures.push_back ("  " + std::string (path) + " " + cases[i].name.toStdString() + " ("
                                    + cases[i].description.toStdString() + "): " + fault);
        }

        std::cout << "| " << path << " | " << cases.size() << " | " << decoded << " | " << refused << " | " << skipped
                  << " | " << crashes << " | " << hangs << " | " << excess << " | " << other << " | " << peakKb / 1024
                  << " MB |" << std::endl;
        for (const auto& f : failures)
            std::cerr << f << "\n";
        allPassed = allPassed && failures.empty();
    }

    // After a failure the files and logs stay in the work folder, so that a case can be run again
    // alone with --case.
    if (allPassed && ! args.contains ("--keep-cases"))
        work.deleteRecursively();
    return allPassed ? 0 : 1;
}
} // namespace

// Serves as both parent and child: run() starts this same program again with --case for each file.
// Exit code 2 means wrong usage, apart from the 1 for failed cases.
int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.contains ("--run"))
        return run (argc, argv);

    if (args.contains ("--case"))
        return runCase (juce::File (juce::String (vexa::hostcheck::optionValue (argc, argv, "--case"))),
                        vexa::hostcheck::optionValue (argc, argv, "--path", "product"));

    std::cerr << "usage: vexa_damaged_image --run --seed S|random --cases N [--only i,j] [--only-file F] [--work DIR] [--parallel P]\n"
                 "       vexa_damaged_image --case FILE --path product|framework\n";
    return 2;
}
