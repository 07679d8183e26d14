#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{

// Reads its source a large chunk at a time into a buffer the caller lends it,
// so the decoders' asks of a few kilobytes cost a copy rather than a system
// call each, and hands an ask of a chunk or more straight through. Unlike the
// framework's buffered stream it never clears the buffer's unused tail nor
// moves what it holds, which for a short uncompressed file cost more than
// the decoding. The buffer must outlive the stream.
class ReadAheadInputStream : public juce::InputStream
{
public:
    ReadAheadInputStream (std::unique_ptr<juce::InputStream> source, char* buffer, int bufferBytes);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    bool moveSourceTo (juce::int64 where);

    std::unique_ptr<juce::InputStream> source;
    char* const buffer;
    const int capacity;
    // The bytes held, [heldStart, heldEnd) of the source, and where the
    // source stands.
    juce::int64 heldStart = 0, heldEnd = 0, sourcePosition = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE (ReadAheadInputStream)
};

} // namespace vexa
