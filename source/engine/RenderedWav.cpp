/*
 * Walks the RIFF chunks of a WAV file to learn its format and frame count without reading the
 * audio itself. Every early return in read() leaves valid false, since that flag is set only once
 * a "data" chunk has been measured against a format found before it. isWhole() and isComplete()
 * both build on read() and add what their callers demand of the result.
 */
#include "engine/RenderedWav.h"

#include <cstring>

namespace vexa
{

namespace
{
bool readTag (juce::InputStream& in, const char* tag)
{
    char bytes[4] {};
    return in.read (bytes, 4) == 4 && std::memcmp (bytes, tag, 4) == 0;
}
} // namespace

RenderedWav::Header RenderedWav::read (const juce::File& file)
{
    Header header;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return header;

    const auto fileSize = in.getTotalLength();

    if (! readTag (in, "RIFF"))
        return header;

    // Sizes are read as unsigned so that one beyond 2 GB doesn't turn negative. The RIFF size
    // leaves out its own tag and size field, hence the 8 bytes added below: a size of 36 needs a
    // file of at least 44.
    const auto riffSize = (juce::int64) (juce::uint32) in.readInt();

    if (! readTag (in, "WAVE") || riffSize + 8 > fileSize)
        return header;

    auto haveFormat = false;
    int blockAlign = 0;

    while (in.getPosition() + 8 <= fileSize)
    {
        char tag[4] {};
        in.read (tag, 4);
        const auto chunkSize = (juce::int64) (juce::uint32) in.readInt();
        const auto chunkStart = in.getPosition();

        if (chunkStart + chunkSize > fileSize)
            return header;

        if (std::memcmp (tag, "fmt ", 4) == 0 && chunkSize >= 16)
        {
            in.readShort(); // format tag: PCM or extensible, both carry these fields
            header.channels = (int) (juce::uint16) in.readShort();
            header.sampleRate = in.readInt();
            in.readInt(); // bytes per second
            blockAlign = (int) (juce::uint16) in.readShort();
            header.bitsPerSample = (int) (juce::uint16) in.readShort();
            haveFormat = header.channels > 0 && blockAlign > 0;
        }
        else if (std::memcmp (tag, "data", 4) == 0)
        {
            // With 2 channels of 24 bits blockAlign is 6, so 6000 bytes are 1000 frames, while
            // 6001 bytes end in a partial frame and are refused.
            if (! haveFormat || chunkSize % blockAlign != 0)
                return header;

            header.frames = chunkSize / blockAlign;
            header.valid = true;
            return header;
        }

        // Chunks are padded to an even length.
        if (! in.setPosition (chunkStart + chunkSize + (chunkSize & 1)))
            return header;
    }

    return header;
}

bool RenderedWav::isWhole (const juce::File& file)
{
    const auto header = read (file);
    return header.valid && header.bitsPerSample == renderedBits && header.frames > 0;
}

bool RenderedWav::isComplete (const juce::File& file, juce::int64 frames, int channels, int sampleRate)
{
    const auto header = read (file);
    return header.valid && header.bitsPerSample == renderedBits && header.frames == frames && frames > 0
           && header.channels == channels && header.sampleRate == sampleRate;
}

} // namespace vexa
