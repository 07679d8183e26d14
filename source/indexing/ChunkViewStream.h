#pragma once

#include "indexing/ChunkStructureCheck.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace vexa
{

// A file as a reader should see it: a few bytes of its own (a container
// header with its size mended), then runs of the source's bytes, the chunks
// between them left out. A read past the end of a run that is not the last
// never reaches the source; the last run, when it goes to the source's end,
// passes reads straight on, so a stream watching the source still sees where
// the data ends. One thread: the one reading.
class ChunkViewStream : public juce::InputStream
{
public:
    ChunkViewStream (std::unique_ptr<juce::InputStream> source, juce::MemoryBlock header,
                     std::vector<ChunkStructureCheck::Piece> pieces);

    juce::int64 getTotalLength() override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;

private:
    struct Run
    {
        juce::int64 viewStart = 0, sourceStart = 0, length = 0;
        bool toSourceEnd = false;
    };

    std::unique_ptr<juce::InputStream> source;
    juce::MemoryBlock header;
    std::vector<Run> runs;
    juce::int64 position = 0;
};

} // namespace vexa
