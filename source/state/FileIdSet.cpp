/*
 * Keeps ids in a vector that is strictly ascending, which lookups, edits and set operations all
 * rely on. Unordered input passes through sortUnique once at construction; a std::set is already
 * ordered and is copied straight in. Afterwards insert and erase find their place by binary
 * search, and unions and intersections merge two sorted arrays into a third.
 */
#include "state/FileIdSet.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace vexa
{

namespace
{
    // Ids that lie close together (a result's ids mostly do) are sorted by
    // marking them in a bit per id of their span, far faster than comparing;
    // ids spread thinly are sorted the usual way.
    constexpr int64_t bitsPerWord = 64;
    constexpr int64_t maxWordsPerId = 4;

    void sortUnique (std::vector<int>& ids)
    {
        // Also catches empty input, which must not reach the dereferenced minimum and maximum
        // below.
        if (std::is_sorted (ids.begin(), ids.end()))
        {
            ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
            return;
        }

        const auto [lowest, highest] = std::minmax_element (ids.begin(), ids.end());
        // Widened before subtracting, since the distance between two ints can exceed an int.
        const auto low = (int64_t) *lowest;
        const auto words = ((int64_t) *highest - low) / bitsPerWord + 1;

        // Bounds the bitmap's memory by the number of ids. For 1000 and 0 the span needs 16 words
        // against a limit of 8, so they are sorted by comparison.
        if (words > maxWordsPerId * (int64_t) ids.size())
        {
            std::sort (ids.begin(), ids.end());
            ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
            return;
        }

        std::vector<uint64_t> bits ((size_t) words);

        for (auto id : ids)
        {
            // For 130, 5, 70 the lowest is 5 and two words suffice; 70 has offset 65, so it sets
            // bit 1 of word 1. A repeat sets the same bit again and so vanishes.
            const auto offset = (int64_t) id - low;
            bits[(size_t) (offset / bitsPerWord)] |= uint64_t { 1 } << (offset % bitsPerWord);
        }

        ids.clear();

        // Words and bits are read from low to high, so ids come out ascending; held &= held - 1
        // drops the lowest set bit. Word 1, bit 1 gives 5 + 64 + 1 = 70.
        for (size_t word = 0; word < bits.size(); ++word)
            for (auto held = bits[word]; held != 0; held &= held - 1)
                ids.push_back ((int) (low + (int64_t) word * bitsPerWord + __builtin_ctzll (held)));
    }
}

FileIdSet::FileIdSet (std::initializer_list<int> idsToHold) : FileIdSet (std::vector<int> (idsToHold))
{
}

FileIdSet::FileIdSet (std::vector<int> idsToHold) : ids (std::move (idsToHold))
{
    sortUnique (ids);
}

FileIdSet::FileIdSet (const std::set<int>& idsToHold) : ids (idsToHold.begin(), idsToHold.end())
{
}

bool FileIdSet::insert (int id)
{
    const auto place = std::lower_bound (ids.begin(), ids.end(), id);

    if (place != ids.end() && *place == id)
        return false;

    ids.insert (place, id);
    return true;
}

bool FileIdSet::erase (int id)
{
    const auto place = std::lower_bound (ids.begin(), ids.end(), id);

    if (place == ids.end() || *place != id)
        return false;

    ids.erase (place);
    return true;
}

bool FileIdSet::contains (int id) const noexcept
{
    return std::binary_search (ids.begin(), ids.end(), id);
}

FileIdSet FileIdSet::unitedWith (const FileIdSet& other) const
{
    std::vector<int> united;
    united.reserve (ids.size() + other.ids.size());
    std::set_union (ids.begin(), ids.end(), other.ids.begin(), other.ids.end(), std::back_inserter (united));
    // Merging two sorted, duplicate-free arrays keeps both properties, so the Sorted constructor
    // skips sorting again.
    return { Sorted {}, std::move (united) };
}

FileIdSet FileIdSet::intersectedWith (const FileIdSet& other) const
{
    std::vector<int> kept;
    kept.reserve (std::min (ids.size(), other.ids.size()));
    std::set_intersection (ids.begin(), ids.end(), other.ids.begin(), other.ids.end(), std::back_inserter (kept));
    return { Sorted {}, std::move (kept) };
}

} // namespace vexa
