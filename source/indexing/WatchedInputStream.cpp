/*
 * Passes reads on to the wrapped stream unchanged and notes in ranDry and cutShort when it comes
 * up short.
 */
#include "indexing/WatchedInputStream.h"

namespace vexa
{

WatchedInputStream::WatchedInputStream (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
}

// Some decoders ask this before they read.
bool WatchedInputStream::isExhausted()
{
    const auto exhausted = source->isExhausted();

    if (exhausted)
        ranDry = true;

    // Uncompressed files are left to read(), which compares byte counts: standing at the end of
    // their data is not in itself a loss.
    if (watching && exhausted && ! uncompressed && (exactLength || ! inLastBlock))
        cutShort = true;

    return exhausted;
}

int WatchedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto got = source->read (destBuffer, maxBytesToRead);

    if (got <= 0 && maxBytesToRead > 0)
        ranDry = true;

    if (watching && got < maxBytesToRead && (uncompressed || (got <= 0 && (exactLength || ! inLastBlock))))
        cutShort = true;

    return got;
}

} // namespace vexa
