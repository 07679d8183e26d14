/*
 * Folds text into a 64-bit polynomial hash, either from a JUCE string or from raw UTF-8 decoded
 * one sequence at a time. Both overloads feed code points into the same step, so the same text
 * gives the same value, and unsigned arithmetic keeps the overflow well defined.
 */
#include "state/StringHash.h"

#include <cstdint>

namespace vexa
{

namespace
{
    constexpr std::uint64_t hashMultiplier = 101;

    // Decodes one UTF-8 sequence starting at text[i]; on a malformed sequence
    // takes the lead byte alone.
    std::uint32_t nextCodePoint (const unsigned char* text, std::size_t numBytes, std::size_t& i) noexcept
    {
        const auto lead = text[i];

        int extra = 0;
        std::uint32_t value = lead;

        // The mask strips the length bits of the lead byte: 0xc3 0xa9 starts with 3, and the loop
        // below makes it 3 * 64 + 0x29 = 233.
        if (lead >= 0xf0 && lead <= 0xf4)      { extra = 3; value = lead & 0x07u; }
        else if (lead >= 0xe0)                 { extra = (lead <= 0xef ? 2 : 0); value = lead & 0x0fu; }
        else if (lead >= 0xc2)                 { extra = 1; value = lead & 0x1fu; }

        if (extra == 0 || i + (std::size_t) extra >= numBytes)
        {
            ++i;
            return lead;
        }

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = text[i + (std::size_t) k];

            if ((next & 0xc0u) != 0x80u)
            {
                // Only the lead is consumed, so the byte that broke the sequence is decoded next
                // as a possible start of its own.
                ++i;
                return lead;
            }

            value = (value << 6) | (next & 0x3fu);
        }

        i += (std::size_t) extra + 1;
        return value;
    }
}

juce::int64 stringHash (const juce::String& text) noexcept
{
    std::uint64_t h = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = h * hashMultiplier + (std::uint64_t) (std::uint32_t) p.getAndAdvance();

    return (juce::int64) h;
}

juce::int64 stringHash (const char* utf8, std::size_t numBytes) noexcept
{
    if (utf8 == nullptr)
        return 0;

    const auto* bytes = reinterpret_cast<const unsigned char*> (utf8);
    std::uint64_t h = 0;

    for (std::size_t i = 0; i < numBytes;)
        h = h * hashMultiplier + nextCodePoint (bytes, numBytes, i);

    return (juce::int64) h;
}

} // namespace vexa
