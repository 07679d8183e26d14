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
    // One of another index, or whose changes since are no longer known, goes.
    kept.erase (std::remove_if (kept.begin(), kept.end(), [&] (const Kept& k)
                                { return k.data != &data || ! index.knowsFilesChangedSince (k.version); }),
                kept.end());

    // The smallest kept result holding every file the criteria can match.
    auto base = kept.end();
    for (auto k = kept.begin(); k != kept.end(); ++k)
        if ((k->criteria == criteria || SearchIndexData::narrows (k->criteria, criteria))
            && (base == kept.end() || k->slots.size() < base->slots.size()))
            base = k;

    usedKept = base != kept.end();
    if (! usedKept)
    {
        auto result = data.evaluate (criteria, favourites, tableSelection);
        keep (index, data, criteria, result);
        return result;
    }

    // The same search again, nothing changed since: the most recent now.
    if (base->criteria == criteria && base->version == index.getVersion())
    {
        std::rotate (kept.begin(), base, base + 1);
        Result result;
        result.slots = kept.front().slots;
        return result;
    }

    // The files read again since may have come to match: looked at with
    // the kept ones, in slot order.
    const auto changed = index.filesChangedSince (base->version);
    SearchIndexData::SlotList changedSlots;
    for (const auto fileId : *changed)
        if (const auto slot = data.slotOf (fileId))
            changedSlots.push_back (*slot);
    std::sort (changedSlots.begin(), changedSlots.end());

    // The same search again: a file keeps its slot, so only those read again
    // since can have come to match or stopped; the rest of the kept ones
    // still match. Looking at every kept file again cost a result of 100,000
    // files some 10 ms at each key while the analysis wrote.
    if (base->criteria == criteria)
    {
        auto fresh = data.evaluate (criteria, favourites, tableSelection, &changedSlots);
        if (! std::is_sorted (fresh.slots.begin(), fresh.slots.end()))
            std::sort (fresh.slots.begin(), fresh.slots.end());

        Result result;
        result.slots.reserve (base->slots.size() + fresh.slots.size());
        auto readAgain = changedSlots.cbegin();
        auto matching = fresh.slots.cbegin();
        for (const auto slot : base->slots)
        {
            while (matching != fresh.slots.cend() && *matching < slot)
                result.slots.push_back (*matching++);
            while (readAgain != changedSlots.cend() && *readAgain < slot)
                ++readAgain;
            if (readAgain == changedSlots.cend() || *readAgain != slot)
                result.slots.push_back (slot);
        }
        result.slots.insert (result.slots.end(), matching, fresh.slots.cend());

        keep (index, data, criteria, result);
        return result;
    }

    SearchIndexData::SlotList within;
    within.reserve (base->slots.size() + changedSlots.size());
    std::set_union (base->slots.begin(), base->slots.end(), changedSlots.begin(), changedSlots.end(),
                    std::back_inserter (within));

    auto result = data.evaluate (criteria, favourites, tableSelection, &within);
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
