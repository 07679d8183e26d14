#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa::hostcheck
{

using Bytes = std::vector<std::uint8_t>;

// One damaged copy of a saved state, named so that a failure can be found again.
struct DamagedState
{
    std::string name;
    Bytes bytes;
};

// Deterministic damage: the same seed always gives the same cases.
class DamagedStateCases
{
public:
    explicit DamagedStateCases (std::uint32_t seed);

    // Random bytes of every size in the list, `perSize` cases each.
    std::vector<DamagedState> randomBytes (const std::vector<std::size_t>& sizes, int perSize);

    // Random bytes of every size in the list followed by `tail` (a trailing
    // marker whose preceding fields then hold garbage).
    std::vector<DamagedState> randomBytesEndingWith (const std::vector<std::size_t>& sizes, const Bytes& tail);

    // The state cut short at up to `maxPoints` points (all of them for a small
    // state), and the same with its beginning cut off instead.
    static std::vector<DamagedState> truncations (const Bytes& state, std::size_t maxPoints);

    // One flipped bit in each of up to `maxBytes` bytes spread over the state.
    std::vector<DamagedState> bitFlips (const Bytes& state, std::size_t maxBytes);

    // The top bit flipped in each of up to `maxBytes` bytes spread over the
    // state: in a text state, one byte that isn't ASCII each.
    static std::vector<DamagedState> highBitFlips (const Bytes& state, std::size_t maxBytes);

    // Every bit of the `width` bytes at `offset` flipped in turn.
    static std::vector<DamagedState> everyBitFlipped (const Bytes& state, std::size_t offset, std::size_t width,
                                                      const std::string& fieldName);

private:
    std::uint64_t next();

    std::uint64_t rng;
};

} // namespace vexa::hostcheck
