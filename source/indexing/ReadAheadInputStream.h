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
//
// Each refill starts at the beginning of the source's page that holds the
// byte asked for and lands at a page boundary of the buffer (it uses the
// buffer from its first page boundary on, in whole pages, when it spans two
// pages or more): the kernel copies a page of a file to a destination a few
// bytes past the page's offset at a third of its speed on some processors,
// which cost the analysis of a long uncompressed file half again its decoding.
class ReadAheadInputStream : public juce::InputStream
{
public:
    static constexpr int pageBytes = 4096;

    ReadAheadInputStream (std::unique_ptr<juce::InputStream> source, char* buffer, int bufferBytes);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    bool moveSourceTo (juce::int64 where);

    std::unique_ptr<juce::InputStream> source;
    char* buffer;
    int capacity;
    bool pageAligned = false;
    // The bytes held, [heldStart, heldEnd) of the source, and where the
    // source stands.
    juce::int64 heldStart = 0, heldEnd = 0, sourcePosition = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE (ReadAheadInputStream)
};

} // namespace vexa
