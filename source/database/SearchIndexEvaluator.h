#pragma once

#include "database/PartedScan.h"
#include "database/SearchIndexPager.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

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

    // All of a query that decides which files it matches: two queries alike
    // here match the same files of the same index.
    struct Criteria
    {
        // Folded, none empty: a name must hold every one.
        std::vector<std::string> words;
        bool byTags = false, matchAllTags = false;
        std::vector<int> tagIds;
        std::vector<int64_t> sources, folders;
        bool byFolder = false;
        bool byKey = false;
        std::vector<int32_t> keys;
        bool bySelection = false, selectionFromTable = false;
        std::vector<int> selectedIds;
        bool favouritesOnly = false;
        int loopMode = SearchQuery::allSamples;
        bool notLoggedIn = false, notDownloadedOnly = false, hideDuplicates = false;

        // Every member but the words.
        auto besidesWords() const
        {
            return std::tie (byTags, matchAllTags, tagIds, sources, folders, byFolder, byKey, keys, bySelection,
                             selectionFromTable, selectedIds, favouritesOnly, loopMode, notLoggedIn, notDownloadedOnly,
                             hideDuplicates);
        }
        bool operator== (const Criteria& other) const { return words == other.words && besidesWords() == other.besidesWords(); }
    };
    static Criteria criteriaOf (const SearchQuery& query);

    // Whether every file the narrower criteria match is among those the wider
    // match, in a result that lists each of them: the same criteria but for
    // words that hold the wider's words, and a result that keeps duplicates
    // and reads neither the favourites nor a selection.
    static bool narrows (const Criteria& wider, const Criteria& narrower);

    // favourites: the favourite file ids, read for a favourites-only query;
    // tableSelection: the ids of a selection kept in its table.
    Result evaluate (const SearchQuery& query, const std::vector<int>& favourites,
                     const std::vector<int>& tableSelection) const;
    // The same for criteria; with within, only those slots (ascending) are
    // looked at: the caller vouches that they hold every file that matches.
    Result evaluate (const Criteria& criteria, const std::vector<int>& favourites, const std::vector<int>& tableSelection,
                     const SlotList* within = nullptr) const;

    // The slot holding the file, if the index has ever held it.
    std::optional<uint32_t> slotOf (int fileId) const noexcept
    {
        if (fileId < 0 || (size_t) fileId >= slotOfFile.size() || slotOfFile[(size_t) fileId] <= 0)
            return std::nullopt;
        return (uint32_t) slotOfFile[(size_t) fileId] - 1;
    }

    // The tags of every file of the result (a missing tag id reads as 0), and
    // their keys (no analysis or no key: 0).
    std::set<int> tagsOf (const Result& result) const;
    std::set<int> keysOf (const Result& result) const;

    // How many names each part of a scan of every name covers: a library of
    // more names is scanned in parts side by side. A part must outweigh what
    // a worker that loses its core mid-part costs the caller, who waits for
    // it (a few ms): 100,000 names scan in well under a millisecond alone.
    void setNamesPerScanPart (size_t names) noexcept { namesPerScanPart = std::max<size_t> (1, names); }
    static constexpr size_t defaultNamesPerScanPart = 1 << 17;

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
    // A listed file's values lie far from the next one's, so looking at one
    // costs about as much as several names read in a row.
    static constexpr size_t namesPerListedFile = 8;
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
