/*
 * Passes level pairs from a writing thread to a reading one through a ring indexed by a running
 * count. push stores both values before it raises the count with release order, and readAndClear
 * loads the count with acquire order, so the pairs it counts are visible to it.
 */
#include "engine/LevelHistory.h"

namespace vexa
{

void LevelHistory::push (float left, float right) noexcept
{
    const auto index = (size_t) (written.load (std::memory_order_relaxed) % capacity);
    lefts[index].store (left, std::memory_order_relaxed);
    rights[index].store (right, std::memory_order_relaxed);
    written.fetch_add (1, std::memory_order_release);
}

std::pair<double, double> LevelHistory::readAndClear (bool mean) noexcept
{
    const auto end = written.load (std::memory_order_acquire);
    // A reader 700 pairs behind gets the newest 500, since the older 200 have been overwritten.
    const auto count = juce::jmin<juce::uint64> (end - read, (juce::uint64) capacity);
    read = end;

    if (count == 0)
        return { 0.0, 0.0 };

    double left = 0.0, right = 0.0;

    for (auto i = end - count; i < end; ++i)
    {
        const auto l = (double) lefts[(size_t) (i % capacity)].load (std::memory_order_relaxed);
        const auto r = (double) rights[(size_t) (i % capacity)].load (std::memory_order_relaxed);
        left = mean ? left + l : juce::jmax (left, l);
        right = mean ? right + r : juce::jmax (right, r);
    }

    if (mean)
        return { left / (double) count, right / (double) count };

    return { left, right };
}

} // namespace vexa
