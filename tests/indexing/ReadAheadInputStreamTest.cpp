#include "indexing/ReadAheadInputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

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

// Every refill lands in the buffer at the offset its first byte has in a
// page of the source, whichever way the buffer is lent (here as a large heap
// block is, a few bytes past a page boundary) and wherever the reader jumps.
TEST (ReadAheadInputStreamTest, RefillsLandAtTheOffsetTheyHaveInAPageOfTheSource)
{
    struct Read
    {
        juce::pointer_sized_uint destination = 0;
        juce::int64 position = 0;
    };

    class RecordingStream : public juce::MemoryInputStream
    {
    public:
        RecordingStream (const juce::MemoryBlock& data, std::vector<Read>& readsToFill)
            : juce::MemoryInputStream (data, false), reads (readsToFill) {}

        int read (void* destination, int bytes) override
        {
            reads.push_back ({ (juce::pointer_sized_uint) destination, getPosition() });
            return juce::MemoryInputStream::read (destination, bytes);
        }

        std::vector<Read>& reads;
    };

    constexpr int page = ReadAheadInputStream::pageBytes;
    juce::MemoryBlock data (1000000);

    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) (i * 7 + i / 251);

    std::vector<char> storage (300000 + 2 * page);
    auto* const pageStart = storage.data() + (page - (juce::pointer_sized_uint) storage.data() % page) % page;

    for (const auto lent : { 0, 16, 100, page - 8 })
    {
        std::vector<Read> reads;
        ReadAheadInputStream stream (std::make_unique<RecordingStream> (data, reads), pageStart + lent, 262144);
        std::vector<char> got (6000);

        // A header's look at the start and the end, then the sizes the
        // framework's readers ask for, with jumps into the middle of pages.
        const juce::int64 jumps[] = { 0, (juce::int64) data.getSize() - 20, 44, 333333, 4095, 700001 };

        for (const auto jump : jumps)
        {
            stream.setPosition (jump);

            for (int ask = 0; ask < 60 && ! stream.isExhausted(); ++ask)
            {
                const auto from = stream.getPosition();
                const auto n = stream.read (got.data(), ask % 2 == 0 ? 5760 : 4093);
                ASSERT_GT (n, 0);
                ASSERT_EQ (std::memcmp (got.data(), static_cast<const char*> (data.getData()) + from, (size_t) n), 0);
            }
        }

        ASSERT_FALSE (reads.empty());

        for (const auto& r : reads)
            EXPECT_EQ ((r.destination - (juce::pointer_sized_uint) r.position) % page, 0u)
                << "lent " << lent << " bytes past a page boundary, a refill from " << r.position;
    }
}

} // namespace vexa
