#include "indexing/ReadAheadInputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace vexa
{

// Any mix of small and large asks and jumps reads exactly the bytes of the
// source, ends where it ends, and says it is exhausted only there.
TEST (ReadAheadInputStreamTest, ReadsExactlyTheSourceWhateverTheAsksAndJumps)
{
    std::mt19937 random (61);
    juce::MemoryBlock data (100000);

    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) (random() & 0xff);

    for (const auto capacity : { 1, 7, 4096, 65536, 200000 })
    {
        std::vector<char> buffer ((size_t) capacity);
        ReadAheadInputStream stream (std::make_unique<juce::MemoryInputStream> (data, false), buffer.data(), capacity);
        EXPECT_EQ (stream.getTotalLength(), (juce::int64) data.getSize());

        for (int step = 0; step < 400; ++step)
        {
            if (random() % 5 == 0)
                stream.setPosition ((juce::int64) (random() % (data.getSize() + 10)));

            const auto from = stream.getPosition();
            const auto ask = (int) (random() % 3 == 0 ? random() % 150000 : random() % 6000);
            std::vector<char> got ((size_t) ask + 1);
            const auto n = stream.read (got.data(), ask);
            const auto expected = (int) std::max ((juce::int64) 0, std::min ((juce::int64) ask, (juce::int64) data.getSize() - from));

            ASSERT_EQ (n, expected) << "capacity " << capacity << ", step " << step;
            ASSERT_EQ (std::memcmp (got.data(), static_cast<const char*> (data.getData()) + from, (size_t) n), 0)
                << "capacity " << capacity << ", step " << step;
            EXPECT_EQ (stream.getPosition(), from + n);
            EXPECT_EQ (stream.isExhausted(), stream.getPosition() >= (juce::int64) data.getSize());
        }
    }
}

} // namespace vexa
