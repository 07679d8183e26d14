#include "indexing/ReadAheadInputStream.h"

namespace vexa
{

ReadAheadInputStream::ReadAheadInputStream (std::unique_ptr<juce::InputStream> s, char* b, int bytes)
    : source (std::move (s)), buffer (b), capacity (bytes)
{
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

        if (! moveSourceTo (position))
            break;

        const auto wanted = maxBytesToRead - done;

        if (wanted >= capacity)
        {
            const auto got = source->read (out + done, wanted);

            if (got <= 0)
                break;

            done += got;
            position += got;
            sourcePosition = position;
            continue;
        }

        const auto got = source->read (buffer, capacity);

        if (got <= 0)
        {
            heldStart = heldEnd = position;
            break;
        }

        heldStart = position;
        heldEnd = position + got;
        sourcePosition = heldEnd;
    }

    return done;
}

} // namespace vexa
