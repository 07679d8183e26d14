#pragma once

// Damage aimed at the structure of a file rather than its bytes at random,
// one class at a time, for the damaged-audio program: chunks whose declared
// size runs past the file, metadata chunks of huge declared or real size,
// counts far beyond their chunk, damaged Vorbis headers and pages with their
// checksums made right again, compressed files cut to a few frames.

#include <juce_core/juce_core.h>

#include <sstream>
#include <vector>

namespace vexa::damage
{

using Bytes = std::vector<juce::uint8>;

enum Class
{
    chunkPastEnd,
    hugeMetadata,
    hugeCounts,
    rechecksummedVorbis,
    shortCompressed,
    numClasses
};

const char* className (int damageClass);

// Damages the file of the given base ("pcm16", "aiff", "flac", "ogg", "mp3", ...).
void apply (int damageClass, const juce::String& base, Bytes& bytes, juce::Random& random, std::ostringstream& what);

// Rewrites the checksum of every Ogg page whose bytes are all there.
void fixAllOggPages (Bytes& bytes);
juce::uint32 oggCrc (const juce::uint8* data, size_t size);

// Pieces for building damaged files by hand.
Bytes bytesOf (const juce::File& file);
Bytes le32s (std::initializer_list<juce::uint32> values);
// A RIFF (little-endian) or AIFF (big-endian) chunk: id, declared size, contents, pad byte.
Bytes makeChunk (const char* id, juce::uint64 declared, const Bytes& contents, bool bigEndian);

} // namespace vexa::damage
