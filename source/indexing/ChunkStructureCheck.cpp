/*
 * Walks the top-level chunks of a WAV, RF64 or AIFF container and compares their sizes and counts
 * with the bytes that are there, before a reader parses them. The walk gathers the pieces of the
 * stream worth keeping and the reasons for what it leaves out, then ends as clean, filtered or
 * refused; other data gets a default result. For a filtered one the container header is rewritten,
 * and a view then presents header and pieces as one stream. Checking moves the stream, so callers
 * reposition it afterwards.
 */
#include "indexing/ChunkStructureCheck.h"

#include "indexing/ChunkViewStream.h"

#include <cstring>

namespace vexa
{

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Replaces the buffer's contents, so pointers into it end with the next call. A short read
    // counts as failure. The count is narrowed to int and must be bounded by the caller.
    bool readAt (juce::InputStream& in, juce::int64 at, Bytes& into, juce::int64 count)
    {
        into.assign ((size_t) count, 0);
        return in.setPosition (at) && in.read (into.data(), (int) count) == (int) count;
    }

    // Compares exactly four bytes, so shorter ids carry their trailing space, as in "cue ".
    bool is (const juce::uint8* p, const char* id)
    {
        return std::memcmp (p, id, 4) == 0;
    }

    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would run
    // into the sign bit.
    juce::uint32 le32 (const juce::uint8* p)
    {
        return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
    }

    juce::uint64 le64 (const juce::uint8* p)
    {
        return (juce::uint64) le32 (p) | ((juce::uint64) le32 (p + 4) << 32);
    }

    juce::uint32 be32 (const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
    }

    juce::uint32 be16 (const juce::uint8* p)
    {
        return ((juce::uint32) p[0] << 8) | (juce::uint32) p[1];
    }

    // Bytes outside printable ASCII become question marks, so a damaged id can't garble the log
    // line.
    juce::String idOf (const juce::uint8* p)
    {
        juce::String id;

        for (int i = 0; i < 4; ++i)
            id << (p[i] >= 32 && p[i] < 127 ? juce::String::charToString ((juce::juce_wchar) p[i]) : juce::String ("?"));

        return id;
    }

    //==============================================================================
    // Whether the contents of a metadata chunk the framework parses hold what
    // their counts and sizes say.
    bool listFits (const Bytes& c)
    {
        if (c.size() < 4)
            return false;

        // Lists of other types pass without their entries being looked at.
        if (! is (c.data(), "adtl") && ! is (c.data(), "INFO") && ! is (c.data(), "info"))
            return true;

        const bool adtl = is (c.data(), "adtl");

        for (size_t at = 4; at < c.size();)
        {
            if (at + 8 > c.size())
                return ! adtl; // the framework's text loop ends on its own
            // Held in 64 bits, so adding a size of 0xffffffff to the position can't wrap round and
            // appear to fit.
            const auto size = (juce::uint64) le32 (c.data() + at + 4);

            if (at + 8 + size > c.size())
                return false;

            // These entries open with a four-byte cue point id and their text is the remainder, so
            // a smaller size would make the text length negative.
            if (adtl && (is (c.data() + at, "labl") || is (c.data() + at, "note")) && size < 4)
                return false;

            // An ltxt entry has 20 bytes of fixed fields before its text.
            if (adtl && is (c.data() + at, "ltxt") && size < 20)
                return false;

            if (! adtl && size == 0)
                return false;

            // Entries start on even offsets: a size of 5 advances by 8 + 5 + 1 = 14. If the last
            // pad byte is missing, the position ends one past the contents and the loop stops.
            at += 8 + size + (size & 1);
        }

        return true;
    }

    bool aiffMarkersFit (const Bytes& c)
    {
        if (c.size() < 2)
            return false;

        const auto count = be16 (c.data());
        size_t at = 2;

        for (juce::uint32 i = 0; i < count; ++i)
        {
            if (at + 7 > c.size())
                return false;

            // A marker is a two-byte id, a four-byte position and a name led by its length byte.
            // Length byte and name together are padded to an even count, so a name of 4 takes 7 +
            // 4 + 1 = 12 bytes and a name of 3 takes 10.
            const auto length = (size_t) c[at + 6];
            at += 7 + length + ((length & 1) == 0 ? 1 : 0);

            // One byte of slack, for a last marker whose pad byte is missing.
            if (at > c.size() + 1)
                return false;
        }

        return true;
    }

    bool aiffCommentsFit (const Bytes& c)
    {
        if (c.size() < 2)
            return false;

        const auto count = be16 (c.data());
        size_t at = 2;

        for (juce::uint32 i = 0; i < count; ++i)
        {
            if (at + 8 > c.size())
                return false;

            // The text length is the last of the eight fixed bytes' fields. Here the text alone is
            // padded, so odd lengths get the extra byte, the reverse of the marker names.
            const auto length = (size_t) be16 (c.data() + at + 6);
            at += 8 + length + (length & 1);

            if (at > c.size() + 1)
                return false;
        }

        return true;
    }

    bool countFits (const Bytes& c, size_t countAt, size_t fixed, size_t each)
    {
        if (c.size() < fixed)
            return false;

        // The product is formed in 64 bits, and the subtraction can't wrap after the test above. A
        // cue chunk of 52 bytes has room for (52 - 4) / 24 = 2 points; a count of 3 needs 72 bytes
        // and fails.
        return (juce::uint64) le32 (c.data() + countAt) * each <= c.size() - fixed;
    }

    //==============================================================================
    // Positions are relative to the stream's start (origin).
    struct Walk
    {
        juce::InputStream& in;
        juce::int64 origin = 0;
        juce::int64 fileSize = 0;
        bool bigEndian = false;
        ChunkStructureCheck::Result result;
        bool sawFormat = false, sawAudio = false;

        // Joins a piece to the one before when they touch: 24 bytes at 12 followed by 100 at 36
        // become 124 at 12. A length of -1 means up to the end of the stream, and such a piece is
        // not extended.
        void keep (juce::int64 start, juce::int64 length)
        {
            auto& pieces = result.pieces;

            if (! pieces.empty() && pieces.back().length >= 0 && pieces.back().start + pieces.back().length == start)
                pieces.back().length = length < 0 ? -1 : pieces.back().length + length;
            else
                pieces.push_back ({ start, length });
        }

        // Only notes the reason. What hides a chunk is that keep isn't called for it.
        void hide (const juce::uint8* id, const juce::String& why)
        {
            result.hidden.add (idOf (id) + ": " + why);
        }

        // Starts from a fresh result, so pieces gathered so far don't travel with a refusal.
        ChunkStructureCheck::Result refuse (const juce::String& why)
        {
            ChunkStructureCheck::Result refused;
            refused.kind = ChunkStructureCheck::Kind::refused;
            refused.problem = why;
            return refused;
        }

        // Whether a metadata chunk's contents hold together.
        bool contentsFit (const juce::uint8* id, const Bytes& c) const
        {
            if (bigEndian)
            {
                if (is (id, "MARK"))
                    return aiffMarkersFit (c);
                if (is (id, "COMT"))
                    return aiffCommentsFit (c);
                return true;
            }

            if (is (id, "LIST"))
                return listFits (c);
            if (is (id, "cue "))
                return countFits (c, 0, 4, 24);
            // The loop count sits at byte 28 of 36 fixed bytes, and each loop takes 24 more.
            if (is (id, "smpl"))
                return countFits (c, 28, 36, 24);
            return true;
        }

        ChunkStructureCheck::Result run (juce::int64 firstChunk, juce::uint64 rf64DataSize, bool rf64)
        {
            juce::int64 at = firstChunk;
            int chunks = 0;
            // Two buffers, because id points into head and is still needed after the contents are
            // read.
            Bytes head, contents;

            while (at + 8 <= fileSize)
            {
                // The chunks beyond the limit are dropped, and the note in hidden makes the
                // outcome filtered, so the reader doesn't meet them either.
                if (++chunks > ChunkStructureCheck::maxChunks)
                {
                    result.hidden.add ("more than " + juce::String (ChunkStructureCheck::maxChunks) + " chunks");
                    break;
                }

                if (! readAt (in, origin + at, head, 8))
                    return refuse ("chunk header unreadable at " + juce::String (at));

                const auto* id = head.data();
                auto size = (juce::uint64) (bigEndian ? be32 (id + 4) : le32 (id + 4));
                const bool audio = bigEndian ? is (id, "SSND") : is (id, "data");
                const bool format = bigEndian ? is (id, "COMM") : is (id, "fmt ");

                // In RF64 a 32-bit size of 0xffffffff stands for the 64-bit one in the ds64 chunk.
                if (audio && rf64 && size == 0xffffffffu)
                    size = rf64DataSize;

                const auto left = (juce::uint64) (fileSize - at - 8);
                const auto padded = size + (size & 1);
                // A last chunk of odd size may lack its pad byte.
                const auto fits = size <= left;
                // Limited to what is left, so a missing pad byte doesn't carry the walk past the
                // end.
                const auto next = at + 8 + (juce::int64) std::min (padded, left);

                if (audio)
                {
                    sawAudio = true;

                    if (! fits)
                    {
                        keep (at, -1); // cut off: the rest of the file is its data
                        return finish();
                    }

                    keep (at, next - at);
                }
                else if (format)
                {
                    // A bad format chunk refuses the whole file instead of being hidden, since the
                    // audio can't be read without it.
                    if (! fits || size < (bigEndian ? 18u : 16u) || size > (juce::uint64) ChunkStructureCheck::maxFormatChunkBytes)
                        return refuse (idOf (id) + " chunk of " + juce::String ((juce::int64) size) + " bytes");

                    sawFormat = true;
                    keep (at, next - at);
                }
                else if (! fits)
                {
                    hide (id, juce::String ((juce::int64) size) + " bytes declared, " + juce::String ((juce::int64) left) + " left");
                    break; // what follows lies inside it, as far as its header says
                }
                else if (size > (juce::uint64) ChunkStructureCheck::maxMetadataChunkBytes)
                {
                    // Tested before the contents are loaded, so a large declared size causes no
                    // allocation. The walk can go on because the chunk's end is within the file.
                    hide (id, juce::String ((juce::int64) size) + " bytes");
                }
                else if (! readAt (in, origin + at + 8, contents, (juce::int64) size))
                {
                    return refuse ("chunk unreadable at " + juce::String (at));
                }
                else if (! contentsFit (id, contents))
                {
                    hide (id, "counts or sizes beyond the chunk");
                }
                else
                {
                    keep (at, next - at);
                }

                at = next;
            }

            return finish();
        }

        ChunkStructureCheck::Result finish()
        {
            if (! sawFormat)
                return refuse ("no format chunk");

            if (! sawAudio)
                return refuse ("no audio chunk");

            // Nothing was left out, so the original stream serves as it is and the result carries
            // no pieces.
            if (result.hidden.isEmpty())
            {
                ChunkStructureCheck::Result clean;
                clean.kind = ChunkStructureCheck::Kind::clean;
                return clean;
            }

            result.kind = ChunkStructureCheck::Kind::filtered;
            result.problem = "left out: " + result.hidden.joinIntoString ("; ");
            return result;
        }
    };

} // namespace

// Works from the stream's current position, which counts as the container's start. Fewer than 12
// bytes, or another container, gives the default result and not a refusal.
ChunkStructureCheck::Result ChunkStructureCheck::check (juce::InputStream& in)
{
    const auto start = in.getPosition();
    Walk walk { in, start, 0, false, {}, false, false };
    walk.fileSize = in.getTotalLength() - start;
    Bytes head;

    if (walk.fileSize < 12 || ! readAt (in, start, head, 12))
        return {};

    const bool riff = is (head.data(), "RIFF") && is (head.data() + 8, "WAVE");
    const bool rf64 = is (head.data(), "RF64") && is (head.data() + 8, "WAVE");
    const bool form = is (head.data(), "FORM") && (is (head.data() + 8, "AIFF") || is (head.data() + 8, "AIFC"));

    if (! (riff || rf64 || form))
        return {};

    walk.bigEndian = form;
    walk.result.header.append (head.data(), 12);
    juce::int64 first = 12;
    juce::uint64 rf64DataSize = 0;

    if (rf64)
    {
        // Its sizes are in the "ds64" chunk that must come first.
        Bytes ds64;

        // The 12 header bytes, 8 of chunk header and at least 28 of contents must be there.
        if (walk.fileSize < 20 + 28 || ! readAt (in, start + 12, ds64, 8 + 28) || ! is (ds64.data(), "ds64"))
            return walk.refuse ("RF64 without its ds64 chunk");

        const auto size = (juce::uint64) le32 (ds64.data() + 4);

        if (size < 28 || size > (juce::uint64) maxFormatChunkBytes || 20 + size > (juce::uint64) walk.fileSize)
            return walk.refuse ("ds64 chunk of " + juce::String ((juce::int64) size) + " bytes");

        // The data size follows the 8-byte chunk header and the 8-byte RIFF size, hence offset 16.
        // With a ds64 size of 28 the walk then starts at 48.
        rf64DataSize = le64 (ds64.data() + 16);
        first = 20 + (juce::int64) (size + (size & 1));
        walk.keep (12, first - 12);
    }

    auto result = walk.run (first, rf64DataSize, rf64);

    if (result.kind != Kind::filtered)
        return result;

    // The pieces were found relative to the stream's start; the container's
    // own size is mended to what the reader will see (RF64 keeps its ds64).
    juce::int64 seen = 12;

    for (auto& piece : result.pieces)
    {
        // An open piece counts up to the end of the file. This must come before the shift to
        // stream positions on the next line, as fileSize is measured from the container's start.
        seen += piece.length < 0 ? walk.fileSize - piece.start : piece.length;
        piece.start += start;
    }

    if (! rf64)
    {
        // The size field leaves out the id and itself: 1044 bytes seen give 1036, stored as 0c 04
        // 00 00 for RIFF and 00 00 04 0c for FORM.
        const auto size = (juce::uint32) std::min<juce::int64> (seen - 8, 0xffffffffLL);
        auto* h = static_cast<juce::uint8*> (result.header.getData());

        for (int i = 0; i < 4; ++i)
            h[4 + i] = (juce::uint8) (form ? size >> (8 * (3 - i)) : size >> (8 * i));
    }

    return result;
}

std::unique_ptr<juce::InputStream> ChunkStructureCheck::makeView (std::unique_ptr<juce::InputStream> stream, const Result& result)
{
    // Other results hand the same stream back, its position unchanged; a filtered one gives its
    // ownership to the view.
    if (result.kind != Kind::filtered)
        return stream;

    return std::make_unique<ChunkViewStream> (std::move (stream), result.header, result.pieces);
}

} // namespace vexa
