#pragma once

#include "database/SearchIndexPager.h"

namespace vexa
{

// The search index's evaluator: the files a query matches, counted as the
// search SQL counts them, and the tags and keys of a result. One thread at a
// time.
class SearchIndexEvaluator : public SearchIndexPager
{
public:
    using SearchIndexPager::SearchIndexPager;

    // Queries answered by SQL whatever the index holds: recent files.
    static bool canAnswer (const SearchQuery& query);

    // favourites: the favourite file ids, read for a favourites-only query;
    // tableSelection: the ids of a selection kept in its table.
    Result evaluate (const SearchQuery& query, const std::vector<int>& favourites,
                     const std::vector<int>& tableSelection) const;

    // The tags of every file of the result (a missing tag id reads as 0), and
    // their keys (no analysis or no key: 0).
    std::set<int> tagsOf (const Result& result) const;
    std::set<int> keysOf (const Result& result) const;

protected:
    bool nameContains (uint32_t slot, const std::string& foldedWord) const;
    SlotList slotsContaining (const std::string& foldedWord) const;
    // The live slots whose names may hold every run of these bits.
    SlotList slotsWithRuns (uint64_t runs) const;

    // Fewer runs let through too many names for the filter to beat a scan.
    static constexpr int minimumFilterRuns = 2;
};

} // namespace vexa
