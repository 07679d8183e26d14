#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Reads the identification and setup headers of every Vorbis stream in an
// Ogg file and checks them before anything is decoded. The decoder in use is
// the system's libvorbis (the framework's copy is left out of this build, so
// there is nothing of ours to patch); it accepts setups whose codebooks have
// no dimensions, and later divides by them, or loops on them, while decoding
// residues and floors. Here every codebook, floor, residue, mapping and mode
// is read as the decoder reads it, and a stream whose values the decoder
// would divide by zero or index out of range with is refused.
//
// Pages are read as the decoder's framing reads them: a page whose checksum
// fails is skipped. Any thread.
class VorbisSetupCheck
{
public:
    // A setup header is a few kilobytes; anything far larger is refused.
    static constexpr int maxHeaderPacketBytes = 1 << 20;
    static constexpr int maxStreams = 256;

    // Empty when every stream's headers check out; else why not.
    static juce::String check (juce::InputStream& stream);

    // The checks on the packets of one stream.
    static juce::String checkIdentification (const juce::MemoryBlock& packet, int& channels);
    static juce::String checkSetup (const juce::MemoryBlock& packet, int channels);
};

} // namespace vexa
