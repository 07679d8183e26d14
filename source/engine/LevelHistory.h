#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace vexa
{

// The output levels of the last blocks for the meter, left and right. The
// audio thread appends one pair per block; the meter reads and empties it.
// Fixed capacity, no lock: while nobody reads, the oldest values are
// overwritten, so the audio thread never allocates or waits here.
class LevelHistory
{
public:
    static constexpr int capacity = 500;

    // Audio thread.
    void push (float left, float right) noexcept;

    // Message thread: the mean (rms) or the largest value (peak) of each side
    // since the last read, then empties the history; (0, 0) when empty.
    std::pair<double, double> readAndClear (bool mean) noexcept;

private:
    std::array<std::atomic<float>, capacity> lefts {};
    std::array<std::atomic<float>, capacity> rights {};
    std::atomic<juce::uint64> written { 0 };
    juce::uint64 read = 0;
};

} // namespace vexa
