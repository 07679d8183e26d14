#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What a rendered WAV file says of itself: its format from the "fmt " chunk
// and its frame count from the "data" chunk, trusted only when the file is
// long enough to hold every byte its header announces. A render cut short
// (abandoned, a crash, a full disk) either has a header counting fewer frames
// or is shorter than its header says. Any thread.
struct RenderedWav
{
    struct Header
    {
        bool valid = false;
        int channels = 0;
        int bitsPerSample = 0;
        int sampleRate = 0;
        juce::int64 frames = 0;
    };

    static constexpr int renderedBits = 24;

    static Header read (const juce::File& file);

    // A 24-bit WAV whose header and length agree on at least one frame.
    static bool isWhole (const juce::File& file);

    // Whole, and exactly this long in this format.
    static bool isComplete (const juce::File& file, juce::int64 frames, int channels, int sampleRate);
};

} // namespace vexa
