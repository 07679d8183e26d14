/*
 * Presents a header held in memory and selected runs of a source stream as one continuous stream.
 * The constructor lays the runs end to end after the header, and read turns the view position into
 * a source position through them. The source is repositioned before each read from it, so its own
 * position carries no meaning between calls.
 */
#include "indexing/ChunkViewStream.h"

#include <algorithm>

namespace vexa
{

ChunkViewStream::ChunkViewStream (std::unique_ptr<juce::InputStream> s, juce::MemoryBlock h,
                                  std::vector<ChunkStructureCheck::Piece> pieces)
    : source (std::move (s)), header (std::move (h))
{
    auto at = (juce::int64) header.getSize();

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const auto& piece = pieces[i];
        // Only the last piece may be open; a negative length earlier becomes an empty run, which
        // read never selects. With a 12-byte header and pieces {12, 24} and {100, -1}, the runs
        // start at view positions 12 and 36, so view position 40 reads source byte 104.
        const bool open = piece.length < 0 && i + 1 == pieces.size();
        Run run { at, piece.start, open ? 0 : std::max<juce::int64> (0, piece.length), open };
        runs.push_back (run);
        at += run.length;
    }
}

juce::int64 ChunkViewStream::getTotalLength()
{
    if (runs.empty())
        return (juce::int64) header.getSize();

    const auto& last = runs.back();
    const auto lastLength = last.toSourceEnd ? std::max<juce::int64> (0, source->getTotalLength() - last.sourceStart) : last.length;
    return last.viewStart + lastLength;
}

bool ChunkViewStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, getTotalLength(), newPosition);
    return true;
}

bool ChunkViewStream::isExhausted()
{
    if (! runs.empty() && runs.back().toSourceEnd && position >= runs.back().viewStart)
    {
        // The source is moved to the matching byte first, since its answer depends on its own
        // position.
        source->setPosition (runs.back().sourceStart + position - runs.back().viewStart);
        return source->isExhausted();
    }

    return position >= getTotalLength();
}

int ChunkViewStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* out = static_cast<char*> (destBuffer);
    int done = 0;

    while (done < maxBytesToRead)
    {
        const auto want = maxBytesToRead - done;

        if (position < (juce::int64) header.getSize())
        {
            const auto n = (int) std::min<juce::int64> (want, (juce::int64) header.getSize() - position);
            std::memcpy (out + done, static_cast<const char*> (header.getData()) + position, (size_t) n);
            done += n;
            position += n;
            continue;
        }

        const auto run = std::find_if (runs.begin(), runs.end(), [this] (const Run& r)
                                       { return position >= r.viewStart && (r.toSourceEnd || position < r.viewStart + r.length); });

        if (run == runs.end())
            break;

        const auto offset = position - run->viewStart;
        const auto n = run->toSourceEnd ? want : (int) std::min<juce::int64> (want, run->length - offset);

        // A failed seek ends the read in a bounded run, but in the open run the source still gets
        // the read.
        if (! source->setPosition (run->sourceStart + offset) && ! run->toSourceEnd)
            break;

        const auto got = source->read (out + done, n);

        if (got <= 0)
            break;

        done += got;
        position += got;

        // A short read ends the call with what was gathered; going on could ask the source again
        // at its end.
        if (got < n)
            break;
    }

    return done;
}

} // namespace vexa
