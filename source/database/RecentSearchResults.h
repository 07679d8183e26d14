#pragma once

#include "database/SearchIndexData.h"

#include <vector>

namespace vexa
{

class SearchIndex;

// The last few results the index gave one runner's searches, kept so that a
// search narrowing one of them (a word typed on) looks only at that result's
// files rather than at every name, and a search repeated (a letter typed and
// deleted again) is not evaluated again. A kept result is used at a later
// version of the index only with the files read again since looked at once
// more; a result too large to be worth keeping is not kept. Message thread.
class RecentSearchResults
{
public:
    using Result = SearchIndexData::Result;
    using Criteria = SearchIndexData::Criteria;

    // The result of the criteria on data as the index holds it now.
    Result evaluate (const SearchIndex& index, const SearchIndexData& data, const Criteria& criteria,
                     const std::vector<int>& favourites, const std::vector<int>& tableSelection);

    // Whether the last evaluate looked only at a kept result's files.
    bool lastUsedAKeptResult() const noexcept { return usedKept; }

    void forget() noexcept { kept.clear(); }

private:
    struct Kept
    {
        const SearchIndexData* data = nullptr;
        uint64_t version = 0;
        Criteria criteria;
        SearchIndexData::SlotList slots;
    };

    void keep (const SearchIndex& index, const SearchIndexData& data, const Criteria& criteria, const Result& result);

    // Most recent first.
    std::vector<Kept> kept;
    bool usedKept = false;

    static constexpr size_t keptResults = 8;
    // All kept results together hold at most one slot in this many files:
    // a wider result saves too little of a scan to be worth its room.
    static constexpr size_t filesPerKeptSlot = 4;
    static constexpr size_t smallestSlotBudget = 4096;
};

} // namespace vexa
