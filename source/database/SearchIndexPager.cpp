#include "database/SearchIndexPager.h"

#include "database/SearchIndexHelpers.h"
#include "database/SearchSql.h"

#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexa
{

using namespace searchIndexHelpers;

//==============================================================================
int SearchIndexPager::orderOf (int sortColumn)
{
    switch (sortColumn)
    {
        case SearchQuery::sortByName:         return byName;
        case SearchQuery::sortByKey:          return byKey;
        case SearchQuery::sortByTypeAndTempo: return byTempo;
        case SearchQuery::sortByLength:       return byLength;
        case SearchQuery::sortByFileSize:     return bySize;
        case SearchQuery::sortByDateAdded:    return byDate;
        default:                              return byId;
    }
}

// The leading terms of each ordering, which keep their direction whatever the
// sort direction: missing values, negative lengths, key 0, one-shots after loops.
int64_t SearchIndexPager::groupOf (int order, uint32_t slot) const
{
    const auto f = flags[slot];

    switch (order)
    {
        case byKey:    return (f & keyNull) != 0 ? 0 : (keys[slot] != 0 ? 1 : 2);
        case byTempo:  return (f & loopNull) != 0 ? std::numeric_limits<int64_t>::max() : -(int64_t) loops[slot];
        case byLength: return (f & lengthNull) != 0 ? 2 : (lengths[slot] < 0 ? 1 : 0);
        case bySize:   return (f & sizeNull) != 0 ? 1 : 0;
        case byDate:   return (f & dateNull) != 0 ? 1 : 0;
        default:       return 0;
    }
}

double SearchIndexPager::valueOf (int order, uint32_t slot) const
{
    constexpr auto lowest = -std::numeric_limits<double>::infinity();

    switch (order)
    {
        case byKey:    return (flags[slot] & keyNull) != 0 ? lowest : (double) keys[slot];
        case byTempo:  return (flags[slot] & tempoNull) != 0 ? lowest : tempi[slot];
        case byLength: return lengths[slot];
        case bySize:   return sizes[slot];
        case byDate:   return dates[slot];
        default:       return 0.0;
    }
}

bool SearchIndexPager::before (int order, bool ascending, uint32_t a, uint32_t b) const
{
    if (order == byName)
    {
        // Byte by byte, a name before the longer names it begins.
        const int c = std::strcmp (names.data() + nameStarts[a], names.data() + nameStarts[b]);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
    }
    else if (order != byId)
    {
        const auto ga = groupOf (order, a), gb = groupOf (order, b);
        if (ga != gb)
            return ga < gb;

        const auto va = valueOf (order, a), vb = valueOf (order, b);
        if (va != vb)
            return ascending ? va < vb : va > vb;
    }

    return ascending ? fileIds[a] < fileIds[b] : fileIds[a] > fileIds[b];
}

namespace
{
    // One file of an order being built: its leading group and file id in
    // one word, its value's bits in the other, each compared as an unsigned
    // number in the order `before` gives them. Plain words sort several times
    // faster than comparisons that read the columns at random.
    struct OrderKey
    {
        uint64_t value;
        uint64_t groupAndId;
    };

    uint64_t orderedBits (double value) noexcept
    {
        // -0 and 0 are equal to the comparison, so to the key too.
        if (value == 0.0)
            value = 0.0;
        uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return (bits >> 63) != 0 ? ~bits : bits | ((uint64_t) 1 << 63);
    }

    uint64_t groupAndIdOf (int64_t group, int32_t fileId) noexcept
    {
        // Groups are small (a loop flag, a few kinds of missing value) or the largest.
        constexpr int64_t bias = (int64_t) 1 << 30;
        const auto rank = group >= bias ? std::numeric_limits<uint32_t>::max() : (uint32_t) std::max<int64_t> (group + bias, 0);
        return ((uint64_t) rank << 32) | ((uint32_t) fileId ^ 0x80000000u);
    }

    // A name's first eight bytes as a number that compares as they do.
    uint64_t leadingBytes (const char* name) noexcept
    {
        uint64_t key = 0;
        for (int i = 0; i < 8; ++i)
        {
            const auto c = (unsigned char) name[i];
            key |= (uint64_t) c << (56 - 8 * i);
            if (c == 0)
                break;
        }
        return key;
    }

    // Names alike in their first bytes and longer: their next eight decide,
    // each run sorted again by them.
    template <typename Less, typename NameOf>
    void sortNameRuns (OrderKey* begin, OrderKey* end, size_t depth, const Less& less, const NameOf& nameOf)
    {
        for (auto* run = begin; run != end;)
        {
            auto* runEnd = run + 1;
            while (runEnd != end && runEnd->value == run->value)
                ++runEnd;

            if (runEnd - run > 1 && (run->value & 0xff) != 0)
            {
                for (auto* k = run; k != runEnd; ++k)
                    k->value = leadingBytes (nameOf (k->groupAndId) + depth);
                std::sort (run, runEnd, less);
                sortNameRuns (run, runEnd, depth + 8, less, nameOf);
            }

            run = runEnd;
        }
    }
}

PagedVector<uint32_t> SearchIndexPager::liveSlots() const
{
    PagedVector<uint32_t> live;
    live.reserve ((size_t) liveFiles);
    for (uint32_t slot = 0; slot < (uint32_t) flags.size(); ++slot)
        if ((flags[slot] & alive) != 0)
            live.push_back (slot);
    return live;
}

void SearchIndexPager::buildOrders (const std::vector<int>& which, const PagedVector<uint32_t>& live)
{
    // Reads only the columns the orders compare, and writes only the orders:
    // the loader may build some while it reads other columns.
    const auto slotOfId = [this] (uint64_t groupAndId)
    {
        const auto id = (uint32_t) groupAndId ^ 0x80000000u;
        return slotsAreIds ? id : (uint32_t) slotOfFile[id] - 1;
    };
    PagedVector<OrderKey> keys;
    keys.reserve (live.size());

    for (const auto order : which)
    {
        auto& sorted = orders[(size_t) order];

        keys.clear();
        for (const auto slot : live)
        {
            const bool byText = order == byName;
            keys.push_back ({ byText ? leadingBytes (names.data() + nameStarts[slot]) : orderedBits (valueOf (order, slot)),
                              groupAndIdOf (byText ? 0 : groupOf (order, slot), slotsAreIds ? (int32_t) slot : fileIds[slot]) });
        }

        const auto less = [] (const OrderKey& a, const OrderKey& b)
        {
            if ((a.groupAndId >> 32) != (b.groupAndId >> 32))
                return a.groupAndId < b.groupAndId;
            if (a.value != b.value)
                return a.value < b.value;
            return a.groupAndId < b.groupAndId;
        };
        std::sort (keys.begin(), keys.end(), less);

        if (order == byName)
            sortNameRuns (keys.data(), keys.data() + keys.size(), 8, less,
                          [this, &slotOfId] (uint64_t groupAndId) { return names.data() + nameStarts[slotOfId (groupAndId)]; });

        sorted.resize (keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            sorted[i] = slotOfId (keys[i].groupAndId);

        pendingInOrder[(size_t) order].clear();
    }

    releaseStorage (keys);
}

void SearchIndexPager::buildOrders()
{
    buildOrders ({ byName, byKey, byTempo, byLength, bySize, byDate }, liveSlots());
}

SearchIndexPager::Places SearchIndexPager::placesOf (uint32_t slot) const
{
    Places places;
    places.alive = (flags[slot] & alive) != 0;
    if (! places.alive)
        return places;

    places.nameStart = nameStarts[slot];
    for (const auto order : { byLength, bySize, byDate })
    {
        places.groups[(size_t) order] = groupOf (order, slot);
        places.values[(size_t) order] = valueOf (order, slot);
    }
    return places;
}

// A file written again with, say, its analysis values alone keeps its place by
// name: merging it back would read the whole order at the next page by name.
void SearchIndexPager::markMoved (uint32_t slot, const Places& before)
{
    const auto now = placesOf (slot);
    if (! before.alive || ! now.alive)
    {
        markChanged (slot);
        return;
    }

    if (now.nameStart != before.nameStart)
        pendingInOrder[byName].push_back (slot);

    // The key and tempo orders come in with the analysis values, sorted as
    // their load read the files: one written since may lag its columns there.
    pendingInOrder[byKey].push_back (slot);
    pendingInOrder[byTempo].push_back (slot);

    for (const auto order : { byLength, bySize, byDate })
    {
        const auto o = (size_t) order;
        // A value that is not a number never compares equal: it counts as moved.
        if (now.groups[o] != before.groups[o] || ! (now.values[o] == before.values[o]))
            pendingInOrder[o].push_back (slot);
    }
}

// Files that changed since the order was made leave it and are merged back
// in where they now belong.
void SearchIndexPager::fixOrder (int order)
{
    auto& pending = pendingInOrder[(size_t) order];
    if (pending.empty())
        return;

    scratch.assign (fileIds.size(), 0);
    std::vector<uint32_t> moved;
    for (auto slot : pending)
    {
        if (scratch[slot] == 0 && (flags[slot] & alive) != 0)
            moved.push_back (slot);
        scratch[slot] = 1;
    }
    pending.clear();

    auto& current = orders[(size_t) order];
    current.erase (std::remove_if (current.begin(), current.end(), [this] (uint32_t slot) { return scratch[slot] != 0; }),
                   current.end());
    std::fill (scratch.begin(), scratch.end(), 0);

    auto less = [this, order] (uint32_t a, uint32_t b) { return before (order, true, a, b); };
    std::sort (moved.begin(), moved.end(), less);

    const auto kept = current.size();
    const auto numMoved = moved.size();

    // Many files: one comparing merge over the whole order.
    size_t searchSteps = 1;
    while (searchSteps < 64 && ((size_t) 1 << searchSteps) < kept)
        ++searchSteps;

    if (numMoved * searchSteps > kept)
    {
        current.resize (kept + numMoved);
        std::copy (moved.begin(), moved.end(), current.begin() + (std::ptrdiff_t) kept);
        std::inplace_merge (current.begin(), current.begin() + (std::ptrdiff_t) kept, current.end(), less);
        return;
    }

    // A few (the usual case, after writes): each one's place found by binary
    // search, the files after it moved up in one go, from the back. A merge
    // comparing every name of a large order would read it all at random.
    current.resize (kept + numMoved);
    auto end = kept;
    for (auto k = numMoved; k-- > 0;)
    {
        const auto place = (size_t) (std::upper_bound (current.begin(), current.begin() + (std::ptrdiff_t) end, moved[k], less)
                                     - current.begin());
        std::move_backward (current.begin() + (std::ptrdiff_t) place, current.begin() + (std::ptrdiff_t) end,
                            current.begin() + (std::ptrdiff_t) (end + k + 1));
        current[place + k] = moved[k];
        end = place;
    }
}

std::vector<int> SearchIndexPager::page (const Result& result, const SearchQuery& query)
{
    const auto total = result.size();
    const auto first = (size_t) std::max (0, query.offset);

    if (first >= total)
        return {};

    const auto wanted = query.limit < 0 ? total - first : std::min ((size_t) query.limit, total - first);
    if (wanted == 0)
        return {};

    const int order = orderOf (query.sortColumn);
    const bool ascending = query.ascending;
    std::vector<int> ids;
    ids.reserve (wanted);

    // Sorting compares names or values at random, about log2(rows wanted)
    // times per file of the result; walking the column's order reads its
    // entries in turn until the rows wanted are found, about live files ÷
    // result entries per row, with the marks set and cleared besides. The
    // cheaper is taken.
    size_t comparisonsPerFile = 1;
    while (((size_t) 1 << comparisonsPerFile) < first + wanted)
        ++comparisonsPerFile;
    constexpr size_t stepsPerComparison = 4;
    const auto sortCost = total * comparisonsPerFile * stepsPerComparison;
    const auto walkCost = (first + wanted) * (size_t) liveFiles / total + fileIds.size() / 16;

    if (! result.everyFile && sortCost <= walkCost)
    {
        auto slots = result.slots;
        std::partial_sort (slots.begin(), slots.begin() + (std::ptrdiff_t) (first + wanted), slots.end(),
                           [this, order, ascending] (uint32_t a, uint32_t b) { return before (order, ascending, a, b); });

        for (size_t i = first; i < first + wanted; ++i)
            ids.push_back (fileIds[slots[i]]);
        return ids;
    }

    // Brought up to date first: it uses the scratch marks itself.
    if (order != byId)
        fixOrder (order);

    // The whole library is read off the order as it is: nothing to mark.
    if (! result.everyFile)
    {
        scratch.assign (fileIds.size(), 0);
        for (auto slot : result.slots)
            scratch[slot] = 1;
    }

    const auto inResult = [this, &result] (uint32_t slot)
    {
        return result.everyFile ? inEveryFile (result, slot) : scratch[slot] != 0;
    };
    const auto unmark = [this, &result]
    {
        if (! result.everyFile)
            std::fill (scratch.begin(), scratch.end(), 0);
    };

    size_t skipped = 0;

    // By file id: the id table is that order.
    if (order == byId)
    {
        const auto numIds = slotOfFile.size();
        for (size_t i = 0; i < numIds && ids.size() < wanted; ++i)
        {
            const auto entry = slotOfFile[ascending ? i : numIds - 1 - i];
            if (entry == 0 || ! inResult ((uint32_t) entry - 1))
                continue;
            if (skipped < first)
                ++skipped;
            else
                ids.push_back (fileIds[(size_t) entry - 1]);
        }

        unmark();
        return ids;
    }

    // Read off the column's order: its groups in turn, each backwards when descending.
    const auto& sorted = orders[(size_t) order];

    for (size_t groupStart = 0; groupStart < sorted.size() && ids.size() < wanted;)
    {
        const auto group = groupOf (order, sorted[groupStart]);
        const auto groupEnd = (size_t) (std::upper_bound (sorted.begin() + (std::ptrdiff_t) groupStart, sorted.end(), group,
                                                          [this, order] (int64_t g, uint32_t slot) { return g < groupOf (order, slot); })
                                        - sorted.begin());

        for (size_t i = 0; i < groupEnd - groupStart && ids.size() < wanted; ++i)
        {
            const auto slot = sorted[ascending ? groupStart + i : groupEnd - 1 - i];
            if (! inResult (slot))
                continue;
            if (skipped < first)
                ++skipped;
            else
                ids.push_back (fileIds[slot]);
        }

        groupStart = groupEnd;
    }

    unmark();
    return ids;
}

} // namespace vexa
