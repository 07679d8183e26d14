/*
 * Walks the pages of an Ogg stream, gathers the first three packets of each Vorbis stream in it by
 * serial number, and checks the identification and setup headers field by field. The result is an
 * empty string when nothing was refused, otherwise a short reason. The channel count read from the
 * identification header is needed to check the setup header, so the two run in that order. The
 * setup header holds no offsets, so each reader must consume exactly the bits of its section or
 * the sections after it are misread. Reading past the end sets a flag that stays set, which lets
 * several fields be read before it is tested.
 */
#include "indexing/VorbisSetupCheck.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace vexa
{

namespace
{
    // Vorbis packs its fields from the lowest bit of each byte up.
    class Bits
    {
    public:
        // Keeps a pointer into the packet, which must outlive this reader. The size is widened
        // before it is turned into bits.
        explicit Bits (const juce::MemoryBlock& packet)
            : data (static_cast<const juce::uint8*> (packet.getData())), total ((juce::uint64) packet.getSize() * 8)
        {
        }

        // The first bit read becomes the lowest of the value, for counts up to 32. With a byte of
        // 0xB4, read (3) gives 4 and then read (5) gives 22. A count of 0 gives 0 and can't set
        // the flag.
        juce::uint32 read (int count)
        {
            juce::uint32 value = 0;

            for (int i = 0; i < count; ++i, ++at)
            {
                if (at >= total)
                {
                    // The bits gathered so far are dropped and the position stays at the end, so
                    // later reads of one bit or more give 0 too. Loops sized by such fields
                    // therefore stay short.
                    over = true;
                    return 0;
                }

                value |= (juce::uint32) ((data[at >> 3] >> (at & 7)) & 1) << i;
            }

            return value;
        }

        juce::uint64 left() const { return at < total ? total - at : 0; }

        bool over = false;

    private:
        const juce::uint8* data;
        juce::uint64 total, at = 0;
    };

    // The number of bits needed to hold v: 0 for 0, 1 for 1, 3 for 7 and 4 for 8.
    int ilog (juce::uint32 v)
    {
        int bits = 0;

        for (; v != 0; v >>= 1)
            ++bits;

        return bits;
    }

    // The largest r with r^dimensions <= entries.
    juce::int64 lookup1Values (juce::int64 entries, int dimensions)
    {
        // The floating-point root can land just beside a whole number, so the two loops below
        // correct it. For 125 entries of 3 dimensions a root of 4.999 is floored to 4, and the
        // second loop raises it to 5, since 5 * 5 * 5 is still within 125.
        auto r = (juce::int64) std::floor (std::pow ((double) entries, 1.0 / dimensions));

        // Worked out in double because a large base or many dimensions would overflow an integer;
        // a huge result still compares as greater than the entries.
        const auto power = [dimensions] (juce::int64 base)
        {
            double p = 1.0;

            for (int i = 0; i < dimensions; ++i)
                p *= (double) base;

            return p;
        };

        while (r > 0 && power (r) > (double) entries)
            --r;

        while (power (r + 1) <= (double) entries)
            ++r;

        return r;
    }

    // Holds what the later sections ask of a codebook: the residue check compares dimensions and
    // entries with its classes, and needs to know whether the book has a value table.
    struct Codebook
    {
        int dimensions = 0;
        juce::int64 entries = 0;
        int lookup = 0;
    };

    // Fills in the book and leaves the reader on the first bit after it. Empty when the book is
    // accepted.
    juce::String readCodebook (Bits& bits, Codebook& book)
    {
        if (bits.read (24) != 0x564342)
            return "codebook without its sync pattern";

        book.dimensions = (int) bits.read (16);
        book.entries = (juce::int64) bits.read (24);

        // Tested before the values are, since a failed read gives 0 and would be reported as a
        // book of no dimensions.
        if (bits.over)
            return "codebook cut short";

        // Every use of a codebook divides by, or steps by, its dimensions.
        if (book.dimensions < 1 || book.entries < 1)
            return "codebook of " + juce::String (book.dimensions) + " dimensions and " + juce::String (book.entries) + " entries";

        // Bounds dimensions times entries below 2^24, which keeps the value count further down
        // small. With 8 dimensions (4 bits), 1048575 entries (20 bits) pass and 1048576 (21 bits)
        // don't.
        if (ilog ((juce::uint32) book.dimensions) + ilog ((juce::uint32) book.entries) > 24)
            return "codebook too large";

        // The code lengths must make a whole prefix code (the Kraft sum
        // exactly one, in units of 2^-32), or the decoder's set-up of the book
        // fails and leaves it cleared, of no dimensions, for a later decode
        // to divide by. One entry of length 1 is the single exception.
        juce::uint64 kraft = 0;
        // Entries that have a code length; a sparse book may leave some without one.
        juce::int64 used = 0;
        int lastLength = 0;
        const auto addLengths = [&kraft, &used, &lastLength] (int length, juce::int64 count)
        {
            // Length must be 1 to 32 for the shift to be valid. Lengths 1, 2 and 2 add 2^31, 2^30
            // and 2^30, exactly 2^32.
            kraft += (juce::uint64) count << (32 - length);
            used += count;
            lastLength = length;
        };

        if (bits.read (1) != 0) // ordered
        {
            // An ordered book gives a starting length and then, for each length in turn, how many
            // entries have it. The length grows even after a count of 0, so the loop ends at 32 at
            // the latest.
            auto length = (int) bits.read (5) + 1;

            for (juce::int64 entry = 0; entry < book.entries && ! bits.over; ++length)
            {
                // The field narrows as entries are used up: with 3 entries left it has 2 bits,
                // with 1 left it has 1 bit.
                const auto number = (juce::int64) bits.read (ilog ((juce::uint32) (book.entries - entry)));

                // Must come before addLengths, which would shift by a negative amount for a length
                // of 33.
                if (length > 32 || entry + number > book.entries)
                    return "codebook lengths beyond its entries";

                if (number > 0)
                    addLengths (length, number);

                entry += number;

                // Tested after each addition, so the sum is refused long before it could wrap
                // around 64 bits.
                if (kraft > (1ull << 32))
                    return "codebook lengths that make no prefix code";
            }
        }
        else
        {
            // In a sparse book one bit before each entry tells whether a length follows.
            const bool sparse = bits.read (1) != 0;

            // Each entry takes at least one bit, so a count above the bits left can't be met and
            // is refused before the loop starts.
            if ((juce::uint64) book.entries > bits.left())
                return "codebook cut short";

            for (juce::int64 entry = 0; entry < book.entries && ! bits.over; ++entry)
            {
                if (! sparse || bits.read (1) != 0)
                    addLengths ((int) bits.read (5) + 1, 1);

                if (kraft > (1ull << 32))
                    return "codebook lengths that make no prefix code";
            }
        }

        // A single entry of length 1 sums to 2^31 and passes by the exception; a single entry of
        // length 2 is refused.
        if (used == 0 || (kraft != (1ull << 32) && ! (used == 1 && lastLength == 1)))
            return "codebook lengths that make no whole prefix code";

        book.lookup = (int) bits.read (4);

        if (book.lookup > 2)
            return "codebook lookup type " + juce::String (book.lookup);

        if (book.lookup > 0)
        {
            // These fields, and the single bit after the value width, set no limit checked here;
            // they are read to move past them.
            bits.read (32);
            bits.read (32);
            const auto valueBits = (juce::int64) bits.read (4) + 1;
            bits.read (1);
            // Type 1 builds its vectors from one shared list of values, type 2 stores each vector
            // in full. For 81 entries of 4 dimensions that is 3 values against 324.
            const auto values = book.lookup == 1 ? lookup1Values (book.entries, book.dimensions) : book.entries * book.dimensions;

            // The whole table is measured against the bits left before it is stepped through.
            if (values < 1 || (juce::uint64) (values * valueBits) > bits.left())
                return "codebook values cut short";

            for (juce::int64 v = 0; v < values; ++v)
                bits.read ((int) valueBits);
        }

        return bits.over ? "codebook cut short" : juce::String();
    }

    // Takes the number of codebooks to range-check the book numbers. Running out of bits isn't
    // reported here; the flag stays set for checkSetup's last test.
    juce::String readFloor (Bits& bits, int books)
    {
        const auto type = bits.read (16);

        if (type == 0)
        {
            const auto order = bits.read (8);
            const auto rate = bits.read (16);
            const auto barkMap = bits.read (16);
            bits.read (6);
            bits.read (8);
            const auto count = (int) bits.read (4) + 1;

            if (order < 1 || rate < 1 || barkMap < 1)
                return "floor 0 of order, rate or map size 0";

            for (int i = 0; i < count; ++i)
                if ((int) bits.read (8) >= books)
                    return "floor book out of range";

            return {};
        }

        if (type != 1)
            return "floor type " + juce::String (type);

        // At most 31 partitions with classes 0 to 15, which fit the two arrays. With no partitions
        // maxClass stays -1 and no class is read.
        const auto partitions = (int) bits.read (5);
        int classOf[32] {}, maxClass = -1;

        for (int i = 0; i < partitions; ++i)
            maxClass = std::max (maxClass, classOf[i] = (int) bits.read (4));

        int classDimensions[16] {};

        // Classes are stored for each number up to the highest one used, so a class that no
        // partition names must still be read.
        for (int c = 0; c <= maxClass; ++c)
        {
            classDimensions[c] = (int) bits.read (3) + 1;
            // A power of two: 0 to 3 here means 1 to 8 sub-books. The master book is present only
            // when there is more than one sub-book.
            const auto subclasses = (int) bits.read (2);

            if (subclasses != 0 && (int) bits.read (8) >= books)
                return "floor master book out of range";

            for (int k = 0; k < (1 << subclasses); ++k)
                if ((int) bits.read (8) - 1 >= books)
                    return "floor sub-book out of range";
        }

        bits.read (2);
        const auto rangeBits = (int) bits.read (4);
        // Starts at 2 for the two end points, which the header doesn't store. Eight partitions of
        // 8 dimensions make 66 points and are refused.
        int posts = 2;

        for (int i = 0; i < partitions; ++i)
        {
            posts += classDimensions[classOf[i]];

            if (posts > 65)
                return "floor of more than 65 points";

            for (int k = 0; k < classDimensions[classOf[i]]; ++k)
                bits.read (rangeBits);
        }

        return {};
    }

    // Needs the codebooks already read, because it checks their sizes and value tables as well as
    // their numbers.
    juce::String readResidue (Bits& bits, const std::vector<Codebook>& books)
    {
        const auto type = bits.read (16);

        if (type > 2)
            return "residue type " + juce::String (type);

        bits.read (24);
        bits.read (24);
        bits.read (24);
        const auto classifications = (int) bits.read (6) + 1;
        const auto classBook = (int) bits.read (8);

        // The flag is tested here because a read past the end would give book 0 and look valid.
        if (bits.over || classBook >= (int) books.size())
            return "residue class book out of range";

        // The decoder reads one class word for every `dimensions` partitions
        // and divides by that count; the words must fit the book.
        const auto& phrase = books[(size_t) classBook];
        // Grows to classifications to the power of dimensions: 10 classes in a book of 2
        // dimensions need 100 entries. Returning at the first excess keeps the product from
        // overflowing.
        juce::int64 words = 1;

        for (int d = 0; d < phrase.dimensions; ++d)
            if ((words *= classifications) > phrase.entries)
                return "residue class book too small for its classes";

        int cascades[64] {};

        for (int c = 0; c < classifications; ++c)
        {
            // A mask of the stages that have a book, with the upper five bits present only behind
            // a flag. Low bits 5 and high bits 2 give 5 | 16 = 21, so stages 0, 2 and 4.
            auto cascade = (int) bits.read (3);

            if (bits.read (1) != 0)
                cascade |= (int) bits.read (5) << 3;

            cascades[c] = cascade;
        }

        // A second pass, because the masks of all classes are stored before the first book number.
        for (int c = 0; c < classifications; ++c)
            for (int stage = 0; stage < 8; ++stage)
                if ((cascades[c] & (1 << stage)) != 0)
                {
                    const auto book = (int) bits.read (8);

                    if (book >= (int) books.size() || books[(size_t) book].lookup == 0)
                        return "residue book out of range or without values";
                }

        return {};
    }

    // Channels must be at least 1, which checkIdentification ensures; floors and residues are the
    // counts already read.
    juce::String readMapping (Bits& bits, int channels, int floors, int residues)
    {
        if (bits.read (16) != 0)
            return "mapping type not 0";

        const auto submaps = bits.read (1) != 0 ? (int) bits.read (4) + 1 : 1;

        if (bits.read (1) != 0)
        {
            const auto steps = (int) bits.read (8) + 1;
            // Just wide enough for the highest channel number, which can still hold numbers too
            // high: 6 channels take 3 bits, so 6 and 7 must be refused below. With one channel the
            // width is 0, both numbers read as 0, and any coupling is refused as equal.
            const auto width = ilog ((juce::uint32) (channels - 1));

            for (int s = 0; s < steps; ++s)
            {
                const auto magnitude = (int) bits.read (width);
                const auto angle = (int) bits.read (width);

                if (magnitude == angle || magnitude >= channels || angle >= channels)
                    return "mapping couples channels that aren't there";
            }
        }

        if (bits.read (2) != 0)
            return "mapping reserved bits set";

        // The channel's submap number is stored only when there is a choice of submaps.
        if (submaps > 1)
            for (int c = 0; c < channels; ++c)
                if ((int) bits.read (4) >= submaps)
                    return "mapping submap out of range";

        for (int s = 0; s < submaps; ++s)
        {
            bits.read (8);

            if ((int) bits.read (8) >= floors || (int) bits.read (8) >= residues)
                return "mapping floor or residue out of range";
        }

        return {};
    }

    //==============================================================================
    juce::uint32 pageCrc (const juce::uint8* data, size_t size)
    {
        // Ogg's checksum takes the highest bit first, starts from 0 and isn't inverted at the end,
        // so the common zlib-style CRC-32 would not match it. The table is built once, on first
        // use.
        static const auto table = []
        {
            std::array<juce::uint32, 256> t {};

            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto r = i << 24;

                for (int k = 0; k < 8; ++k)
                    r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

                t[i] = r;
            }

            return t;
        }();

        juce::uint32 crc = 0;

        for (size_t i = 0; i < size; ++i)
            crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];

        return crc;
    }

    struct Page
    {
        juce::int64 at = 0;
        juce::uint8 flags = 0;
        juce::uint32 serial = 0;
        // Segment sizes of the page. A value of 255 means the packet goes on in the next segment;
        // a smaller one ends it.
        std::vector<juce::uint8> lacing;
        std::vector<juce::uint8> body; // read only when asked
        juce::int64 bodyAt = 0, bodyLength = 0;
    };

    // Finds the next page at or after `from` whose header reads; the body is
    // read (and the page's checksum checked) only when wanted.
    class Pages
    {
    public:
        explicit Pages (juce::InputStream& s) : in (s), total (s.getTotalLength()) {}

        // A candidate that fails a test is passed over and the search goes on one byte later,
        // since the four letters can also turn up inside other data. The page is meaningful only
        // when this returns true.
        bool next (juce::int64 from, Page& page)
        {
            for (auto at = find (from); at >= 0; at = find (at + 1))
            {
                juce::uint8 head[27];

                if (! in.setPosition (at) || in.read (head, 27) != 27 || head[4] != 0)
                    continue;

                page.at = at;
                page.flags = head[5];
                page.serial = (juce::uint32) head[14] | ((juce::uint32) head[15] << 8) | ((juce::uint32) head[16] << 16)
                              | ((juce::uint32) head[17] << 24);
                page.lacing.assign (head[26], 0);

                if (in.read (page.lacing.data(), (int) page.lacing.size()) != (int) page.lacing.size())
                    continue;

                page.bodyAt = at + 27 + (juce::int64) page.lacing.size();
                page.bodyLength = 0;

                for (const auto l : page.lacing)
                    page.bodyLength += l;

                // A body that would run past the end of the stream marks a false match or a
                // cut-off page.
                if (page.bodyAt + page.bodyLength > total)
                    continue;

                // Kept for readBody, which must therefore be given the page that next returned
                // last.
                std::memcpy (header, head, 27);
                return true;
            }

            return false;
        }

        // Reads the body; false when the checksum fails (the framing skips such a page).
        bool readBody (Page& page)
        {
            page.body.assign ((size_t) page.bodyLength, 0);

            if (! in.setPosition (page.bodyAt) || in.read (page.body.data(), (int) page.bodyLength) != (int) page.bodyLength)
                return false;

            const auto stored = (juce::uint32) header[22] | ((juce::uint32) header[23] << 8) | ((juce::uint32) header[24] << 16)
                                | ((juce::uint32) header[25] << 24);
            std::vector<juce::uint8> whole (header, header + 27);
            // The checksum is computed with its own four bytes taken as zero.
            whole[22] = whole[23] = whole[24] = whole[25] = 0;
            whole.insert (whole.end(), page.lacing.begin(), page.lacing.end());
            whole.insert (whole.end(), page.body.begin(), page.body.end());
            return pageCrc (whole.data(), whole.size()) == stored;
        }

    private:
        // The next "OggS" at or after `from`, or -1.
        juce::int64 find (juce::int64 from)
        {
            juce::uint8 capture[4] {};

            // Pages normally follow one another directly, so the exact position is tried before a
            // whole window is read.
            if (in.setPosition (from) && in.read (capture, 4) == 4 && std::memcmp (capture, "OggS", 4) == 0)
                return from;

            constexpr int window = 16384;
            juce::uint8 buffer[window];

            // Windows overlap by 3 bytes so that letters split across two are found. A match at
            // offset 16381 doesn't fit the first window, but is the start of the second.
            for (auto at = from; at + 27 <= total; at += window - 3)
            {
                if (! in.setPosition (at))
                    return -1;

                const auto got = in.read (buffer, window);

                for (int i = 0; i + 4 <= got; ++i)
                    if (buffer[i] == 'O' && std::memcmp (buffer + i, "OggS", 4) == 0)
                        return at + i;

                if (got < window)
                    return -1;
            }

            return -1;
        }

        juce::InputStream& in;
        juce::int64 total;
        juce::uint8 header[27] {};
    };

    // The headers of one stream while they are gathered: finished packets, and the beginning of
    // one that may continue on a later page.
    struct StreamHeaders
    {
        std::vector<juce::MemoryBlock> packets;
        juce::MemoryBlock partial;
    };
} // namespace

// Sets channels as soon as it is read, so the caller should use it only when the result is empty.
juce::String VorbisSetupCheck::checkIdentification (const juce::MemoryBlock& packet, int& channels)
{
    Bits bits (packet);

    // The fields fill 30 bytes: 7 of signature, 4 of version, 1 of channels, 4 of rate, 12 for
    // three bit rates, and one each for the block sizes and the framing bit.
    if (packet.getSize() < 30 || std::memcmp (packet.getData(), "\x01vorbis", 7) != 0)
        return "no identification header";

    for (int i = 0; i < 7; ++i)
        bits.read (8);

    const auto version = bits.read (32);
    channels = (int) bits.read (8);
    const auto rate = bits.read (32);
    bits.read (32);
    bits.read (32);
    bits.read (32);
    // Exponents of two, so the accepted 6 to 13 stand for blocks of 64 to 8192 samples.
    const auto small = (int) bits.read (4), large = (int) bits.read (4);
    const auto framing = bits.read (1);

    if (version != 0 || channels < 1 || rate < 1 || small < 6 || large > 13 || small > large || framing != 1 || bits.over)
        return "identification header out of range";

    return {};
}

// Reads the sections in stored order, each count being one more than its field. Later sections
// refer back by number, so codebooks come before floors and residues, and those before mappings.
juce::String VorbisSetupCheck::checkSetup (const juce::MemoryBlock& packet, int channels)
{
    if (packet.getSize() < 8 || std::memcmp (packet.getData(), "\x05vorbis", 7) != 0)
        return "no setup header";

    Bits bits (packet);

    for (int i = 0; i < 7; ++i)
        bits.read (8);

    std::vector<Codebook> books ((size_t) bits.read (8) + 1);

    for (auto& book : books)
        if (const auto problem = readCodebook (bits, book); problem.isNotEmpty())
            return problem;

    const auto times = (int) bits.read (6) + 1;

    for (int i = 0; i < times; ++i)
        if (bits.read (16) != 0)
            return "time domain transform not 0";

    const auto floors = (int) bits.read (6) + 1;

    for (int i = 0; i < floors; ++i)
        if (const auto problem = readFloor (bits, (int) books.size()); problem.isNotEmpty())
            return problem;

    const auto residues = (int) bits.read (6) + 1;

    for (int i = 0; i < residues; ++i)
        if (const auto problem = readResidue (bits, books); problem.isNotEmpty())
            return problem;

    const auto mappings = (int) bits.read (6) + 1;

    for (int i = 0; i < mappings; ++i)
        if (const auto problem = readMapping (bits, channels, floors, residues); problem.isNotEmpty())
            return problem;

    const auto modes = (int) bits.read (6) + 1;

    for (int i = 0; i < modes; ++i)
    {
        bits.read (1);

        // Short-circuiting can leave fields unread, but only on the way to a refusal, when the
        // position no longer matters.
        if (bits.read (16) != 0 || bits.read (16) != 0 || (int) bits.read (8) >= mappings)
            return "mode out of range";
    }

    // Catches any section above that ran out of bits and went on with zeros.
    if (bits.read (1) != 1 || bits.over)
        return "setup header cut short";

    return {};
}

// Starts at the stream's current position and leaves it moved. Goes on to the end, so streams that
// begin later in the file are checked too.
juce::String VorbisSetupCheck::check (juce::InputStream& in)
{
    Pages pages (in);
    Page page;
    std::map<juce::uint32, StreamHeaders> collecting;
    int streams = 0;

    for (auto from = in.getPosition(); pages.next (from, page);)
    {
        // Bit 2 of the flags marks the first page of a logical stream.
        const bool starts = (page.flags & 2) != 0;
        auto found = collecting.find (page.serial);

        // Other pages, such as audio after the headers, are stepped over by their header alone,
        // without reading the body.
        if (starts || found != collecting.end())
        {
            if (! pages.readBody (page))
            {
                // Only one byte on, not past the body: the length may be damaged as well, and a
                // real page could begin inside it.
                from = page.at + 1; // skipped, as the framing would
                continue;
            }

            if (starts)
            {
                if (page.body.size() < 7 || std::memcmp (page.body.data(), "\x01vorbis", 7) != 0)
                {
                    from = page.bodyAt + page.bodyLength;
                    continue; // another kind of stream: not decoded
                }

                if (++streams > maxStreams)
                    return "more than " + juce::String (maxStreams) + " streams";

                // A serial that starts again replaces whatever was half gathered under it.
                found = collecting.insert_or_assign (page.serial, StreamHeaders {}).first;
            }

            auto& headers = found->second;
            size_t offset = 0;

            // A packet of 600 bytes comes as 255, 255, 90, and one of 510 as 255, 255, 0. A page
            // ending on 255 leaves the rest in partial for the stream's next page.
            for (const auto lace : page.lacing)
            {
                headers.partial.append (page.body.data() + offset, lace);
                offset += lace;

                // Tested after each segment, so a packet that never ends can't keep growing in
                // memory.
                if (headers.partial.getSize() > (size_t) maxHeaderPacketBytes)
                    return "header packet too large";

                if (lace < 255)
                {
                    headers.packets.push_back (headers.partial);
                    headers.partial.reset();

                    // What follows the third packet is not a header and is left alone.
                    if (headers.packets.size() == 3)
                        break;
                }
            }

            if (headers.packets.size() == 3)
            {
                int channels = 0;

                if (auto problem = checkIdentification (headers.packets[0], channels); problem.isNotEmpty())
                    return problem;

                // The packet between these two is gathered only to count to three; its content
                // isn't examined.
                if (auto problem = checkSetup (headers.packets[2], channels); problem.isNotEmpty())
                    return problem;

                // From here on the serial's pages are stepped over, until a new first page uses it
                // again.
                collecting.erase (found);
            }
        }

        from = page.bodyAt + page.bodyLength;
    }

    // A stream whose headers never completed is not decoded.
    return {};
}

} // namespace vexa
