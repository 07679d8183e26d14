#pragma once

#include "database/PartedScan.h"
#include "database/SearchIndexPager.h"

#include <algorithm>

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

    // How many names each part of a scan of every name covers: a library of
    // more names is scanned in parts side by side.
    void setNamesPerScanPart (size_t names) noexcept { namesPerScanPart = std::max<size_t> (1, names); }
    static constexpr size_t defaultNamesPerScanPart = 1 << 16;

protected:
    bool nameContains (uint32_t slot, const std::string& foldedWord) const;
    SlotList slotsContaining (const std::string& foldedWord) const;
    // The owners [firstOwner, lastOwner)'s names, scanned for the word: the
    // slots found are added without growing `found` past its room.
    void scanNames (const std::string& foldedWord, size_t firstOwner, size_t lastOwner, SlotList& found) const;
    // The slots scan (first, last, found) adds over [0, count), scanned in
    // parts side by side and joined in order; scan must not grow `found`
    // past the room it is given, one slot for each it looks at.
    template <typename Scan>
    SlotList joinedParts (size_t count, size_t parts, const Scan& scan) const;
    // How many parts a scan of count names takes.
    size_t partsFor (size_t count) const noexcept;
    // How many parts the result's files are read in, and the files of one.
    size_t partsOf (const Result& result) const noexcept;
    template <typename Visit>
    void forEachSlotOfPart (const Result& result, size_t part, size_t parts, const Visit& visit) const;

    // Fewer runs let through too many names for the filter to beat a scan.
    static constexpr int minimumFilterRuns = 2;

private:
    size_t namesPerScanPart = defaultNamesPerScanPart;
    mutable PartedScan partedScan;
};

} // namespace vexa
