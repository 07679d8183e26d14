/*
 * Serves reads from a borrowed buffer and refills it when the wanted byte isn't held. Seeking
 * moves just the caller's position. The source is moved later, by the read that needs it, so
 * position and sourcePosition can differ.
 */
#include "indexing/ReadAheadInputStream.h"

namespace vexa
{

ReadAheadInputStream::ReadAheadInputStream (std::unique_ptr<juce::InputStream> s, char* b, int bytes)
    : source (std::move (s)), buffer (b), capacity (bytes)
{
    // The bytes to skip to reach a page boundary: an address 4080 past one gives 16, and the outer
    // modulo turns 4096 into 0 for an aligned buffer. With 65536 bytes and a lead of 16, 15 whole
    // pages remain and capacity becomes 61440.
    const auto lead = (int) ((pageBytes - (juce::pointer_sized_uint) b % pageBytes) % pageBytes);
    const auto pages = (bytes - lead) / pageBytes;

    if (pages >= 2)
    {
        buffer = b + lead;
        capacity = pages * pageBytes;
        pageAligned = true;
    }

    sourcePosition = position = heldStart = heldEnd = source->getPosition();
}

juce::int64 ReadAheadInputStream::getTotalLength()
{
    return source->getTotalLength();
}

bool ReadAheadInputStream::isExhausted()
{
    if (position < heldEnd)
        return false;

    const auto total = source->getTotalLength();
    return total >= 0 ? position >= total : source->isExhausted();
}

bool ReadAheadInputStream::setPosition (juce::int64 newPosition)
{
    position = std::max ((juce::int64) 0, newPosition);
    return true;
}

bool ReadAheadInputStream::moveSourceTo (juce::int64 where)
{
    if (sourcePosition == where)
        return true;

    if (! source->setPosition (where))
        return false;

    sourcePosition = where;
    return true;
}

int ReadAheadInputStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* out = static_cast<char*> (destBuffer);
    int done = 0;

    while (done < maxBytesToRead)
    {
        if (position >= heldStart && position < heldEnd)
        {
            const auto n = (int) std::min ((juce::int64) (maxBytesToRead - done), heldEnd - position);
            std::memcpy (out + done, buffer + (position - heldStart), (size_t) n);
            done += n;
            position += n;
            continue;
        }

        const auto wanted = maxBytesToRead - done;

        // Goes past the buffer, which keeps its bytes, so heldStart and heldEnd stay valid.
        if (wanted >= capacity)
        {
            if (! moveSourceTo (position))
                break;

            const auto got = source->read (out + done, wanted);

            if (got <= 0)
                break;

            done += got;
            position += got;
            sourcePosition = position;
            continue;
        }

        // Moving back to the page's start costs nothing but a few bytes
        // read again: the source was just moved or its last read fell short.
        const auto start = pageAligned ? position - position % pageBytes : position;

        if (! moveSourceTo (start))
            break;

        const auto got = source->read (buffer, capacity);

        // Nothing at or after position arrived: with position 10000 and start 8192, 1808 bytes or
        // fewer end just before it. The buffer may have been written over, so the held range is
        // emptied.
        if (got <= position - start)
        {
            heldStart = heldEnd = position;
            sourcePosition = start + std::max (got, 0);
            break;
        }

        heldStart = start;
        heldEnd = start + got;
        sourcePosition = heldEnd;
    }

    return done;
}

} // namespace vexa
