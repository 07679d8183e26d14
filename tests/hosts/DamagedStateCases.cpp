/*
 * Builds damaged copies of a byte sequence (random filler, cut ends, single flipped bits) and
 * names each after what was done to it. The truncations and the flips spread over a state take
 * their offsets from spreadPoints, and randomness comes from one 64-bit counter that next()
 * advances. That counter carries over from call to call, so what randomBytes,
 * randomBytesEndingWith and bitFlips return depends on the earlier calls on the same object. The
 * static methods draw nothing and depend on their arguments alone.
 */
#include "DamagedStateCases.h"

#include <algorithm>
#include <set>

namespace vexa::hostcheck
{

DamagedStateCases::DamagedStateCases (std::uint32_t seed)
    : rng (0x9e3779b97f4a7c15ull ^ seed)
{
}

// splitmix64: small, fast and the same on every platform and library.
std::uint64_t DamagedStateCases::next()
{
    std::uint64_t z = (rng += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::vector<DamagedState> DamagedStateCases::randomBytes (const std::vector<std::size_t>& sizes, int perSize)
{
    std::vector<DamagedState> cases;

    for (const auto size : sizes)
    {
        for (int i = 0; i < perSize; ++i)
        {
            // Parentheses pick the constructor that makes `size` zero bytes; size 0 gives an empty
            // state and draws nothing from next().
            DamagedState c { "random " + std::to_string (size) + " bytes #" + std::to_string (i), Bytes (size) };

            for (auto& b : c.bytes)
                b = (std::uint8_t) next();

            cases.push_back (std::move (c));
        }
    }

    return cases;
}

std::vector<DamagedState> DamagedStateCases::randomBytesEndingWith (const std::vector<std::size_t>& sizes, const Bytes& tail)
{
    auto cases = randomBytes (sizes, 1);

    for (auto& c : cases)
    {
        // The name still counts the random bytes only: "random 8 bytes" with a 4-byte tail is a
        // 12-byte case.
        c.name += " + marker";
        c.bytes.insert (c.bytes.end(), tail.begin(), tail.end());
    }

    return cases;
}

// Sorted, distinct offsets below `size`, at most `maxPoints` of them; the set drops those picked
// twice. For size 1000 and 100 points, the even spread gives 0, 20, ... 980 and the ends give 0 to
// 24 and 975 to 999; 0, 20 and 980 coincide, which leaves 97.
static std::vector<std::size_t> spreadPoints (std::size_t size, std::size_t maxPoints)
{
    std::set<std::size_t> points;

    if (size <= maxPoints)
    {
        for (std::size_t i = 0; i < size; ++i)
            points.insert (i);
    }
    else
    {
        // Evenly over the whole state, plus every point near both ends where
        // the framing fields live.
        for (std::size_t i = 0; i < maxPoints / 2; ++i)
            points.insert (i * size / (maxPoints / 2));

        for (std::size_t i = 0; i < std::min<std::size_t> (maxPoints / 4, size); ++i)
        {
            points.insert (i);
            points.insert (size - 1 - i);
        }
    }

    return { points.begin(), points.end() };
}

std::vector<DamagedState> DamagedStateCases::truncations (const Bytes& state, std::size_t maxPoints)
{
    std::vector<DamagedState> cases;

    for (const auto point : spreadPoints (state.size(), maxPoints))
    {
        cases.push_back ({ "first " + std::to_string (point) + " bytes only",
                           Bytes (state.begin(), state.begin() + (std::ptrdiff_t) point) });

        // Cutting nothing off the front would be the undamaged state, so point 0 only gives the
        // empty "first 0 bytes" case.
        if (point > 0)
            cases.push_back ({ "first " + std::to_string (point) + " bytes missing",
                               Bytes (state.begin() + (std::ptrdiff_t) point, state.end()) });
    }

    return cases;
}

std::vector<DamagedState> DamagedStateCases::bitFlips (const Bytes& state, std::size_t maxBytes)
{
    std::vector<DamagedState> cases;

    for (const auto offset : spreadPoints (state.size(), maxBytes))
    {
        const auto bit = (int) (next() % 8);
        DamagedState c { "bit " + std::to_string (bit) + " of byte " + std::to_string (offset) + " flipped", state };
        // XOR changes the byte whatever it held, so no case equals the original.
        c.bytes[offset] ^= (std::uint8_t) (1u << bit);
        cases.push_back (std::move (c));
    }

    return cases;
}

std::vector<DamagedState> DamagedStateCases::highBitFlips (const Bytes& state, std::size_t maxBytes)
{
    std::vector<DamagedState> cases;

    for (const auto offset : spreadPoints (state.size(), maxBytes))
    {
        DamagedState c { "bit 7 of byte " + std::to_string (offset) + " flipped", state };
        c.bytes[offset] ^= 0x80u;
        cases.push_back (std::move (c));
    }

    return cases;
}

std::vector<DamagedState> DamagedStateCases::everyBitFlipped (const Bytes& state, std::size_t offset, std::size_t width,
                                                              const std::string& fieldName)
{
    std::vector<DamagedState> cases;

    // The end is clamped to the state, so a field that runs past it gives fewer cases and one that
    // starts beyond it gives none.
    for (std::size_t byte = offset; byte < std::min (offset + width, state.size()); ++byte)
    {
        for (int bit = 0; bit < 8; ++bit)
        {
            DamagedState c { fieldName + ": bit " + std::to_string (bit) + " of byte " + std::to_string (byte - offset)
                                 + " flipped",
                             state };
            c.bytes[byte] ^= (std::uint8_t) (1u << bit);
            cases.push_back (std::move (c));
        }
    }

    return cases;
}

} // namespace vexa::hostcheck
