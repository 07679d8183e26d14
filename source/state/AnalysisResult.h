#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// One file's analysis, produced on the "analysis" thread and passed by value.
// The values below are those of an empty record.
struct AnalysisResult
{
    int fileId = -1;
    double length = -1.0;          // milliseconds
    bool loop = false;
    double tempo = 0.0;            // beats per minute
    int key = 0;                   // key number, 0 no key
    juce::uint64 hash = 0;         // content hash of the audio data
    juce::int64 fileSize = 0;      // bytes
    juce::int64 dateAdded = 0;     // milliseconds since 1970
    double peakLevel = -1.0;       // -1 not measured
    int sourceId = 0;              // the file's library source
};

} // namespace vexa
