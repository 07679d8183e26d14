#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{

// Walks the chunks of a WAV (RIFF, RF64) or AIFF (AIFF, AIFC) file before any
// framework reader parses them. The framework's readers believe every size
// and count they find: a chunk that claims to run past the file makes them
// loop at its end, a huge metadata chunk is allocated and turned into a
// string, a marker count larger than its chunk reads past the end byte by
// byte. Here every declared size is held against the bytes left, every count
// against its chunk, and a metadata chunk that fails, or is larger than a
// metadata chunk has reason to be, is left out of what the reader sees. The
// walk reads each chunk header once and each small metadata chunk once, so it
// always ends.
//
// The result says which parts of the file a reader may see; the audio data
// chunk may run past the end (a cut-off file: the opener trusts only the
// bytes there). A file without a usable format or audio chunk is refused.
// Any thread.
class ChunkStructureCheck
{
public:
    // The limits, in one place.
    // A metadata chunk (markers, comments, text, XML) larger than this is
    // left out unread.
    static constexpr juce::int64 maxMetadataChunkBytes = 1 << 20;
    // A format chunk is a few dozen bytes.
    static constexpr juce::int64 maxFormatChunkBytes = 4096;
    // Chunks walked before the rest of a file is given up on.
    static constexpr int maxChunks = 4096;

    enum class Kind
    {
        notChunked, // neither RIFF/RF64 nor FORM: for the other readers
        clean,      // every chunk checks out: the file as it is
        filtered,   // readable once the chunks listed in `hidden` are left out
        refused
    };

    // A run of the source's bytes; a negative length runs to its end.
    struct Piece
    {
        juce::int64 start = 0;
        juce::int64 length = 0;
    };

    struct Result
    {
        Kind kind = Kind::notChunked;
        juce::String problem; // why refused, or what was left out
        // What a reader sees when filtered: these bytes (the container's
        // header with its size mended), then the pieces in order.
        juce::MemoryBlock header;
        std::vector<Piece> pieces;
        juce::StringArray hidden;
    };

    // Reads from the stream's start; leaves its position anywhere.
    static Result check (juce::InputStream& stream);

    // A reader of the view the result describes, on the stream (taken over),
    // or the stream itself when there is nothing to leave out.
    static std::unique_ptr<juce::InputStream> makeView (std::unique_ptr<juce::InputStream> stream, const Result& result);
};

} // namespace vexa
