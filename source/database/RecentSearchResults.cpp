#include "database/RecentSearchResults.h"

#include "database/SearchIndex.h"

#include <algorithm>
#include <iterator>

namespace vexa
{

RecentSearchResults::Result RecentSearchResults::evaluate (const SearchIndex& index, const SearchIndexData& data,
                                                           const Criteria& criteria, const std::vector<int>& favourites,
                                                           const std::vector<int>& tableSelection)
{
    usedKept = false;
    const auto version = index.getVersion();

    // The smallest kept result holding every file the criteria can match;
    // one of another index, or whose changes since are no longer known, goes.
    const Kept* base = nullptr;
    std::vector<int> changedSinceBase;
    for (auto k = kept.begin(); k != kept.end();)
    {
        auto changed = k->data == &data ? index.filesChangedSince (k->version) : std::nullopt;
        if (! changed.has_value())
        {
            k = kept.erase (k);
            continue;
        }

        if ((k->criteria == criteria || SearchIndexData::narrows (k->criteria, criteria))
            && (base == nullptr || k->slots.size() + changed->size() < base->slots.size() + changedSinceBase.size()))
        {
            base = &*k;
            changedSinceBase = std::move (*changed);
        }
        ++k;
    }

    Result result;
    if (base == nullptr)
    {
        result = data.evaluate (criteria, favourites, tableSelection);
    }
    else if (base->criteria == criteria && base->version == version)
    {
        result.slots = base->slots;
    }
    else
    {
        // The files read again since may have come to match: looked at with
        // the kept ones, in slot order.
        SearchIndexData::SlotList changedSlots;
        for (const auto fileId : changedSinceBase)
            if (const auto slot = data.slotOf (fileId))
                changedSlots.push_back (*slot);
        std::sort (changedSlots.begin(), changedSlots.end());

        SearchIndexData::SlotList within;
        within.reserve (base->slots.size() + changedSlots.size());
        std::set_union (base->slots.begin(), base->slots.end(), changedSlots.begin(), changedSlots.end(),
                        std::back_inserter (within));

        result = data.evaluate (criteria, favourites, tableSelection, &within);
    }
    usedKept = base != nullptr;

    keep (index, data, criteria, result);
    return result;
}

void RecentSearchResults::keep (const SearchIndex& index, const SearchIndexData& data, const Criteria& criteria,
                                const Result& result)
{
    kept.erase (std::remove_if (kept.begin(), kept.end(), [&] (const Kept& k) { return k.criteria == criteria; }),
                kept.end());

    const auto budget = std::max (smallestSlotBudget, (size_t) data.numFiles() / filesPerKeptSlot);
    // Only a result that lists its files in slot order, of files of its own,
    // can be narrowed.
    if (result.everyFile || criteria.hideDuplicates || criteria.favouritesOnly || criteria.bySelection
        || result.slots.size() > budget || ! std::is_sorted (result.slots.begin(), result.slots.end()))
        return;

    kept.insert (kept.begin(), Kept { &data, index.getVersion(), criteria, result.slots });

    size_t held = 0;
    auto k = kept.begin();
    for (size_t n = 0; k != kept.end() && n < keptResults && held + k->slots.size() <= budget; ++k, ++n)
        held += k->slots.size();
    kept.erase (k, kept.end());
}

} // namespace vexa
