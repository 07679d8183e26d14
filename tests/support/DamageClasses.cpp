/*
 * Damages the bytes of an audio file in place, by damage class and base format, to produce input
 * that a decoder should reject or survive. apply is the entry: it handles truncation and plain bit
 * flips itself and hands the rest to one function per format. Those functions find a landmark in
 * the bytes, insert or overwrite a structure there and append what they did to a text stream.
 * Choices come from the Random passed in, so the same bytes and the same generator state give the
 * same damage. Container sizes and, for most Ogg damage, page checksums are made to match again,
 * so that a reader gets as far as the damage.
 */
#include "support/DamageClasses.h"

#include <cstring>

namespace vexa::damage
{

namespace
{
    // Gives the first match at or after from, or -1. Adding length to i, instead of subtracting it
    // from the size, avoids an unsigned wrap when the buffer is shorter than the tag. Offsets are
    // returned as int, so the buffer has to stay below 2 GiB.
    int findBytes (const Bytes& bytes, const char* tag, size_t length, size_t from = 0)
    {
        for (size_t i = from; i + length <= bytes.size(); ++i)
            if (std::memcmp (bytes.data() + i, tag, length) == 0)
                return (int) i;

        return -1;
    }

    // strlen ends at the first zero byte, so a tag containing one has to go through findBytes.
    int find (const Bytes& bytes, const char* tag, size_t from = 0)
    {
        return findBytes (bytes, tag, std::strlen (tag), from);
    }

    // Overwrites and never grows the buffer: bytes that would fall past the end are dropped. The
    // value 0x0102 in 4 bytes becomes 00 00 01 02 big-endian and 02 01 00 00 little-endian.
    void put (Bytes& b, size_t at, juce::uint64 value, int size, bool bigEndian)
    {
        for (int i = 0; i < size && at + (size_t) i < b.size(); ++i)
            b[at + (size_t) i] = (juce::uint8) (value >> (8 * (bigEndian ? size - 1 - i : i)));
    }

    // The reverse of put, for at most 4 bytes. Bytes past the end count as 0.
    juce::uint32 get (const Bytes& b, size_t at, int size, bool bigEndian)
    {
        juce::uint32 value = 0;

        for (int i = 0; i < size && at + (size_t) i < b.size(); ++i)
            value |= (juce::uint32) b[at + (size_t) i] << (8 * (bigEndian ? size - 1 - i : i));

        return value;
    }

    // A chunk of the given id, declared size and real contents, inserted at `at`.
    void insertChunk (Bytes& b, size_t at, const char* id, juce::uint64 declared, const Bytes& contents, bool bigEndian)
    {
        const auto chunk = makeChunk (id, declared, contents, bigEndian);
        // The position is clamped because damageAiff works it out from a size field in the bytes,
        // which may point past the end.
        b.insert (b.begin() + (std::ptrdiff_t) std::min (at, b.size()), chunk.begin(), chunk.end());

        // The container's size takes the chunk in, as the tool that wrote it would.
        put (b, 4, (juce::uint64) (b.size() - 8), 4, bigEndian);
    }

    // The list must not be empty, as nextInt needs a positive limit.
    juce::uint32 pick (juce::Random& random, std::initializer_list<juce::uint32> values)
    {
        return *(values.begin() + random.nextInt ((int) values.size()));
    }

    //==============================================================================
    void damageWav (int kind, Bytes& b, juce::Random& random, std::ostringstream& what)
    {
        const auto data = find (b, "data");
        // Without a data chunk the end is the only choice, and the short circuit then draws no
        // random value.
        const bool atEnd = data < 0 || random.nextBool();
        const auto at = atEnd ? b.size() : (size_t) data;
        what << (atEnd ? " at the end" : " before the data");

        if (kind == chunkPastEnd)
        {
            // The first size is negative when read as a signed 32-bit number, the second wraps a
            // 32-bit offset once it is added to one, and the third is plausible but too long: a
            // file of 1000 bytes gets a chunk declaring 2000.
            const auto size = pick (random, { 0x80000000u, 0xfffffff0u, (juce::uint32) b.size() * 2 });
            const char* ids[] { "LIST", "smpl", "cue ", "iXML", "JUNK" };
            const auto* id = ids[random.nextInt (5)];
            // Both forms are 12 bytes. The LIST is given a type and a labl entry of size 0, so
            // that a reader which looks inside the list finds something to parse.
            Bytes contents = std::strcmp (id, "LIST") == 0 ? Bytes { 'a', 'd', 't', 'l', 'l', 'a', 'b', 'l', 0, 0, 0, 0 }
                                                            : Bytes (12, 0);
            insertChunk (b, at, id, size, contents, false);
            what << " " << id << " declaring " << size;
        }
        else if (kind == hugeMetadata)
        {
            if (random.nextBool())
            {
                // Only 16 bytes stand behind the declared size, so a reader that allocates before
                // checking asks for almost 2 GiB.
                insertChunk (b, at, "bext", 0x7ffffff0u, Bytes (16, 'x'), false);
                what << " bext declaring 2147483632";
            }
            else
            {
                // Here the declared size is true: 2097152 bytes and up to 1023 more. An odd size
                // gets a pad byte in makeChunk.
                const auto size = (size_t) (2 << 20) + (size_t) random.nextInt (1024);
                insertChunk (b, at, random.nextBool() ? "iXML" : "bext", size, Bytes (size, 'x'), false);
                what << " real metadata chunk of " << size;
            }
        }
        else
        {
            const auto count = pick (random, { 0x7fffffffu, 0xffffffffu, 65535u });

            switch (random.nextInt (3))
            {
                case 0:
                    // The 28 bytes are the count and a single cue point of 24 bytes, so the
                    // chunk's size is right and only the count is false.
                    insertChunk (b, at, "cue ", 28, le32s ({ count, 1, 0, 0, 0, 0, 0 }), false);
                    what << " cue count " << count;
                    break;
                case 1:
                    // Fifteen values make 60 bytes: nine header fields, of which the eighth is the
                    // number of loops, and one loop of six values.
                    insertChunk (b, at, "smpl", 60, le32s ({ 0, 0, 0, 60, 0, 0, 0, count, 0, 0, 0, 0, 0, 0, 0 }), false);
                    what << " smpl loops " << count;
                    break;
                default:
                    // The ltxt entry declares 4 bytes, enough for its cue point id alone, while
                    // its fixed fields take 20. The count drawn above plays no part in this case.
                    insertChunk (b, at, "LIST", 16, Bytes { 'a', 'd', 't', 'l', 'l', 't', 'x', 't', 4, 0, 0, 0, 1, 0, 0, 0 }, false);
                    what << " ltxt shorter than its fields";
                    break;
            }
        }
    }

    void damageAiff (int kind, Bytes& b, juce::Random& random, std::ostringstream& what)
    {
        // COMM is passed over by its 8 header bytes and its own size: found at 12 with 18 bytes of
        // contents, it puts the new chunk at 38.
        const auto comm = find (b, "COMM");
        const bool atEnd = comm < 0 || random.nextBool();
        const auto at = atEnd ? b.size() : (size_t) comm + 8 + get (b, (size_t) comm + 4, 4, true);
        what << (atEnd ? " at the end" : " after COMM");

        if (kind == chunkPastEnd)
        {
            const auto size = pick (random, { 0x80000000u, 0xfffffff0u, (juce::uint32) b.size() * 2 });
            const char* ids[] { "MARK", "COMT", "APPL", "ANNO" };
            const auto* id = ids[random.nextInt (4)];
            insertChunk (b, at, id, size, Bytes (12, 0), true);
            what << " " << id << " declaring " << size;
        }
        else if (kind == hugeMetadata)
        {
            const auto real = random.nextBool();
            // A real chunk holds as many bytes as it declares, while the other declares 2147483632
            // and holds 16.
            const auto size = real ? (size_t) (2 << 20) + (size_t) random.nextInt (1024) : (size_t) 0x7ffffff0u;
            insertChunk (b, at, random.nextBool() ? "ANNO" : "COMT", size, Bytes (real ? size : 16, 0), true);
            what << (real ? " real metadata chunk of " : " metadata chunk declaring ") << size;
        }
        else
        {
            // The count field has 16 bits, so 65535 is its maximum and 32768 the first value that
            // turns negative when read as signed.
            const auto count = pick (random, { 65535u, 32768u, 1000u });
            const bool markers = random.nextBool();
            // The big-endian count is followed by 8 bytes, room for one entry: a marker with id 1,
            // position 0 and an empty name, or one comment without text.
            Bytes contents { (juce::uint8) (count >> 8), (juce::uint8) count, 0, 1, 0, 0, 0, 0, 0, 0 };
            insertChunk (b, at, markers ? "MARK" : "COMT", contents.size(), contents, true);
            what << (markers ? " MARK" : " COMT") << " count " << count;
        }
    }

    void damageFlac (int kind, Bytes& b, juce::Random& random, std::ostringstream& what)
    {
        // 42 bytes are the fLaC mark (4), a block header (4) and STREAMINFO (34). Anything
        // shorter, or not starting with the mark, is left as it is.
        if (b.size() < 42 || find (b, "fLaC") != 0)
            return;

        // A metadata block after STREAMINFO, which is then no longer the last.
        const auto last = (juce::uint8) (b[4] & 0x80);
        b[4] &= 0x7f;
        Bytes block;
        juce::uint32 length = 0;

        if (kind == chunkPastEnd)
        {
            // Block lengths have 24 bits, so this is close to the maximum of 16777215, with 12
            // bytes behind it.
            length = 0xfffff0u;
            block = Bytes (12, 0);
            what << " metadata block declaring " << length;
        }
        else if (kind == hugeMetadata)
        {
            // The block's own length of 8 is true; the false length is the vendor string's, inside
            // it. Comment fields are little-endian, unlike the rest of FLAC.
            block = le32s ({ 0x7ffffff0u, 0 });
            length = (juce::uint32) block.size();
            what << " comment vendor of 2147483632";
        }
        else
        {
            // An empty vendor string puts the comment count directly after its length.
            block = le32s ({ 0, 0x7fffffffu });
            length = (juce::uint32) block.size();
            what << " comment count 2147483647";
        }

        // Type 4 is a comment block. The flag taken from STREAMINFO moves here, so the list of
        // blocks still ends in the right place: if STREAMINFO was last, this byte is 0x84.
        Bytes header { (juce::uint8) (last | 4), (juce::uint8) (length >> 16), (juce::uint8) (length >> 8), (juce::uint8) length };
        header.insert (header.end(), block.begin(), block.end());
        b.insert (b.begin() + 42, header.begin(), header.end());
        (void) random;
    }

    void damageOgg (int kind, Bytes& b, juce::Random& random, std::ostringstream& what)
    {
        const auto comment = findBytes (b, "\x03vorbis", 7);

        if (kind == chunkPastEnd)
        {
            // The last page claims more segments than the file holds.
            int last = -1;

            for (auto at = find (b, "OggS"); at >= 0; at = find (b, "OggS", (size_t) at + 1))
                last = at;

            if (last >= 0 && (size_t) last + 27 < b.size())
            {
                // Byte 26 of a page header is the number of segments, and their sizes follow from
                // byte 27. With all of them at 255, a page of 10 segments claims a body of 2550
                // bytes.
                const int segments = b[(size_t) last + 26];

                for (int s = 0; s < segments && (size_t) last + 27 + (size_t) s < b.size(); ++s)
                    b[(size_t) last + 27 + (size_t) s] = 255;

                what << " last page of " << segments << " full segments";
            }

            return;
        }

        if (comment < 0)
            return;

        // The 7 bytes of packet type and name are followed by the vendor string's length, then the
        // string, then the comment count.
        const auto vendor = (size_t) comment + 7;

        if (kind == hugeMetadata)
        {
            put (b, vendor, 0x7ffffff0u, 4, false);
            what << " comment vendor of 2147483632";
        }
        else
        {
            // The true length is needed to find the count: a vendor string of 20 bytes puts it 24
            // bytes after the length field.
            const auto vendorLength = get (b, vendor, 4, false);
            put (b, vendor + 4 + vendorLength, pick (random, { 0x7fffffffu, 0xffffffffu }), 4, false);
            what << " comment count huge";
        }

        // A decoder drops a page whose checksum is wrong, so without this the changed header would
        // never be parsed.
        fixAllOggPages (b);
    }

    // Damage inside a Vorbis stream's headers or audio, checksums made right.
    void damageVorbis (Bytes& b, juce::Random& random, std::ostringstream& what)
    {
        const auto setup = findBytes (b, "\x05vorbis", 7);

        if (setup < 0)
            return;

        const auto choice = random.nextInt (3);

        if (choice == 0)
        {
            // A codebook's dimensions or entries set to 0: its sync pattern
            // found at any bit of the setup header.
            std::vector<size_t> syncs;
            // Vorbis packs bits from the lowest bit of each byte upwards, so bit 10 is bit 2 of
            // byte 1.
            const auto bitAt = [&b] (size_t bit) { return (b[bit >> 3] >> (bit & 7)) & 1; };

            // The search begins after the 7 signature bytes and the byte with the number of
            // codebooks. The 64 bits kept free at the end cover the sync pattern (24), the
            // dimensions (16) and the entries (24), so clearing them stays inside the buffer.
            for (size_t bit = ((size_t) setup + 8) * 8; bit + 64 < b.size() * 8 && syncs.size() < 256; ++bit)
            {
                juce::uint32 value = 0;

                for (int i = 0; i < 24; ++i)
                    value |= (juce::uint32) bitAt (bit + (size_t) i) << i;

                if (value == 0x564342)
                    syncs.push_back (bit);
            }

            if (syncs.empty())
                return;

            const auto sync = syncs[(size_t) random.nextInt ((int) syncs.size())];
            const bool dimensions = random.nextInt (4) != 0;
            // Dimensions follow the sync pattern directly and the entries come 16 bits later.
            // Three draws in four take the dimensions.
            const auto from = sync + 24 + (dimensions ? 0 : 16);

            for (size_t bit = from; bit < from + (dimensions ? 16 : 24); ++bit)
                b[bit >> 3] &= (juce::uint8) ~(1 << (bit & 7));

            what << " codebook " << (dimensions ? "dimensions" : "entries") << " 0 at bit " << sync;
        }
        else if (choice == 1)
        {
            const auto flips = 1 + random.nextInt (8);
            // Flips stay within the first 4096 bytes after the signature and the codebook count.
            // The lower limit of 1 keeps the argument of nextInt positive.
            const auto span = std::max (1, std::min ((int) b.size() - setup - 8, 4096));

            for (int i = 0; i < flips; ++i)
            {
                const auto at = (size_t) setup + 8 + (size_t) random.nextInt (span);
                b[at] ^= (juce::uint8) (1 << random.nextInt (8));
                what << " setup byte " << at;
            }
        }
        else
        {
            // The range runs to the end of the file and can include the rest of the setup header.
            // It is 1 even when fewer than 64 bytes follow, which is why each position is tested
            // before it is changed.
            const auto span = std::max (1, (int) b.size() - setup - 64);

            for (int i = 0, flips = 1 + random.nextInt (16); i < flips; ++i)
            {
                const auto at = (size_t) setup + 64 + (size_t) random.nextInt (span);

                if (at < b.size())
                    b[at] ^= (juce::uint8) (1 << random.nextInt (8));

                what << " audio byte " << at;
            }
        }

        fixAllOggPages (b);
    }

} // namespace

// CRC-32 with the highest bit first, a start value of 0 and no final inversion, so it differs from
// the zlib CRC. The single byte 0x01 is shifted to the top bit in seven steps, and the eighth
// gives 0x04c11db7.
juce::uint32 oggCrc (const juce::uint8* data, size_t size)
{
    juce::uint32 crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;

        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }

    return crc;
}

// A file that can't be loaded gives an empty result, not an error.
Bytes bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { (const juce::uint8*) block.getData(), (const juce::uint8*) block.getData() + block.getSize() };
}

Bytes le32s (std::initializer_list<juce::uint32> values)
{
    Bytes out;

    for (auto v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back ((juce::uint8) (v >> (8 * i)));

    return out;
}

// The declared size is written as given, whatever the contents hold. Odd contents get a zero pad
// byte that isn't counted: 5 bytes make a chunk of 14. The id needs at least 4 characters, hence
// the space in "cue ".
Bytes makeChunk (const char* id, juce::uint64 declared, const Bytes& contents, bool bigEndian)
{
    Bytes chunk (8, 0);
    std::memcpy (chunk.data(), id, 4);
    put (chunk, 4, declared, 4, bigEndian);
    chunk.insert (chunk.end(), contents.begin(), contents.end());

    if ((contents.size() & 1) != 0)
        chunk.push_back (0);

    return chunk;
}

const char* className (int damageClass)
{
    // Indexed by the damage class without a range check, so the names have to keep the order of
    // the classes and the argument has to be 0 to 4.
    static const char* names[] { "chunk past the end", "huge metadata", "huge counts", "re-checksummed Vorbis",
                                 "short compressed" };
    return names[damageClass];
}

void fixAllOggPages (Bytes& b)
{
    for (auto page = find (b, "OggS"); page >= 0; page = find (b, "OggS", (size_t) page + 1))
    {
        // Fewer than 27 bytes can't hold a page header, and a later match would have even less
        // room.
        if ((size_t) page + 27 > b.size())
            break;

        const int segments = b[(size_t) page + 26];
        // A page is its header, one size byte per segment and the segments: two segments of 255
        // and 10 bytes give 27 + 2 + 265 = 294.
        size_t size = 27 + (size_t) segments;

        for (int s = 0; s < segments && (size_t) page + 27 + (size_t) s < b.size(); ++s)
            size += b[(size_t) page + 27 + (size_t) s];

        // A page that runs past the end keeps its old checksum, since its bytes aren't all there
        // to be summed.
        if ((size_t) page + size > b.size())
            continue;

        // The checksum is defined over the page with its own field set to 0, so the old value has
        // to go first.
        put (b, (size_t) page + 22, 0, 4, false);
        put (b, (size_t) page + 22, oggCrc (b.data() + page, size), 4, false);
    }
}

void apply (int kind, const juce::String& base, Bytes& b, juce::Random& random, std::ostringstream& what)
{
    if (kind == shortCompressed)
    {
        // Fewer frames than the header promises, often fewer than one block
        // of the analyser.
        const auto size = (size_t) ((double) b.size() * (0.02 + 0.6 * random.nextDouble() * random.nextDouble()));
        // The fraction lies between 0.02 and 0.62, and the product of two draws leans it towards
        // short files. 10000 bytes are cut to between 200 and 6200; below 64 the size is raised to
        // 64, with zeros added if the input was shorter.
        b.resize (std::max<size_t> (size, 64));
        what << " cut to " << b.size();
        return;
    }

    if (kind == rechecksummedVorbis)
    {
        if (base == "ogg")
            return damageVorbis (b, random, what);

        // Formats other than Ogg get 1 to 8 flipped bits within their first 512 bytes, and no
        // checksum is remade.
        for (int i = 0, flips = 1 + random.nextInt (8); i < flips && ! b.empty(); ++i)
        {
            const auto at = (size_t) random.nextInt (std::min ((int) b.size(), 512));
            b[at] ^= (juce::uint8) (1 << random.nextInt (8));
            what << " " << at;
        }

        return;
    }

    // The two classes handled above have returned by now. The functions below test for two of the
    // others and treat what remains as huge counts.
    if (base == "aiff")
        damageAiff (kind, b, random, what);
    else if (base == "flac")
        damageFlac (kind, b, random, what);
    else if (base == "ogg")
        damageOgg (kind, b, random, what);
    else if (base == "mp3")
    {
        // An ID3v2 tag in front, declaring far more than there is.
        const juce::uint32 size = kind == hugeCounts ? 0x0fffffffu : kind == hugeMetadata ? 0x07ffffffu : (juce::uint32) b.size() * 4;
        // ID3 sizes keep 7 bits in each of 4 bytes, 28 in all. 0x0fffffff is therefore the
        // maximum, written as 7f 7f 7f 7f, and higher bits would be lost.
        Bytes tag { 'I', 'D', '3', 3, 0, 0, (juce::uint8) ((size >> 21) & 0x7f), (juce::uint8) ((size >> 14) & 0x7f),
                    (juce::uint8) ((size >> 7) & 0x7f), (juce::uint8) (size & 0x7f) };
        b.insert (b.begin(), tag.begin(), tag.end());
        what << " ID3 tag declaring " << size;
    }
    else
        damageWav (kind, b, random, what);
}

} // namespace vexa::damage
