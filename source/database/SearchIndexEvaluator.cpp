#include "database/SearchIndexEvaluator.h"

#include "database/SearchIndexHelpers.h"
#include "database/SearchSql.h"
#include "platform/containsBytes.h"
#include "state/TagNode.h"

#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexa
{

using namespace searchIndexHelpers;

//==============================================================================
bool SearchIndexEvaluator::canAnswer (const SearchQuery& query)
{
    if (query.recentOnly)
        return false;

    // Content groups that must carry all tags are tracked with one bit per tag.
    return ! (query.hideDuplicates && query.matchAllTags && distinctTagIds (query.tags).size() > 64);
}

// Names end in a 0 byte and hold none: one pass finds a word without one, where
// measuring the name first would read it twice.
bool SearchIndexEvaluator::nameContains (uint32_t slot, const std::string& word) const
{
    const auto* name = names.data() + nameStarts[slot];
    if (word.find ('\0') == std::string::npos)
        return std::strstr (name, word.c_str()) != nullptr;
    return containsBytes (name, nameLength (slot), word.data(), word.size());
}

// The slots that scan (first, last, found) adds over [0, count), in the given
// number of parts side by side, joined in order: the answer is the one scan's.
template <typename Scan>
SearchIndexEvaluator::SlotList SearchIndexEvaluator::joinedParts (size_t count, size_t parts, const Scan& scan) const
{
    SlotList found;
    if (parts <= 1)
    {
        found.reserve (count);
        scan (0, count, found);
        return found;
    }

    // Each part has room for all it looks at, so nothing grows on a worker;
    // room never written is never resident.
    auto firstOf = [&] (size_t part) { return part * count / parts; };
    std::vector<SlotList> inParts (parts);
    for (size_t part = 0; part < parts; ++part)
        inParts[part].reserve (firstOf (part + 1) - firstOf (part));

    partedScan.run (parts, [&] (size_t part)
                    { scan (firstOf (part), firstOf (part + 1), inParts[part]); });

    size_t total = 0;
    for (const auto& slots : inParts)
        total += slots.size();

    found.reserve (total);
    for (const auto& slots : inParts)
        found.insert (found.end(), slots.begin(), slots.end());

    return found;
}

size_t SearchIndexEvaluator::partsFor (size_t count) const noexcept
{
    return (count + namesPerScanPart - 1) / namesPerScanPart;
}

// A word holding a 0 byte may run from one name into the next, so its scan
// is not cut at names.
SearchIndexEvaluator::SlotList SearchIndexEvaluator::slotsContaining (const std::string& word) const
{
    const auto owners = nameOwners.size();
    return joinedParts (owners, word.find ('\0') == std::string::npos ? partsFor (owners) : 1,
                        [&] (size_t first, size_t last, SlotList& found) { scanNames (word, first, last, found); });
}

void SearchIndexEvaluator::scanNames (const std::string& word, size_t firstOwner, size_t lastOwner, SlotList& found) const
{
    const char* const base = names.data();
    const char* const end = lastOwner < nameOwners.size() ? base + nameOwners[lastOwner].first : base + names.size();
    const char* from = firstOwner == 0 ? base : base + nameOwners[firstOwner].first;
    auto next = nameOwners.begin() + (std::ptrdiff_t) firstOwner;
    const auto ownersEnd = nameOwners.end();

    while (from < end)
    {
        const auto* hit = findWord (from, end, word);
        if (hit == end)
            break;

        // Hits come in order, so the owner is looked for from the last one on:
        // in steps that double, then halved between the last two, so a hit a
        // few names on reads a few nearby entries rather than a search over
        // all that are left.
        const auto position = (uint32_t) (hit - base);
        if (next != ownersEnd && next->first <= position)
        {
            size_t step = 1;
            auto below = next;
            while ((size_t) (ownersEnd - below) > step && (below + (std::ptrdiff_t) step)->first <= position)
            {
                below += (std::ptrdiff_t) step;
                step *= 2;
            }
            const auto above = (size_t) (ownersEnd - below) > step ? below + (std::ptrdiff_t) step : ownersEnd;
            next = std::upper_bound (below, above, std::make_pair (position, std::numeric_limits<uint32_t>::max()));
        }
        auto owner = next - 1;
        const auto slot = owner->second;

        if ((flags[slot] & alive) != 0 && nameStarts[slot] == owner->first && found.size() < found.capacity())
            found.push_back (slot);

        // The next name starts where the next owner's does: no need to read
        // the rest of this one.
        from = next != ownersEnd ? base + next->first : end;
    }
}

SearchIndexEvaluator::Criteria SearchIndexEvaluator::criteriaOf (const SearchQuery& query)
{
    Criteria c;
    c.tagIds = distinctTagIds (query.tags);
    c.byTags = ! query.tags.empty();
    c.matchAllTags = query.matchAllTags;

    c.sources.assign (query.sourceIds.begin(), query.sourceIds.end());
    std::sort (c.sources.begin(), c.sources.end());

    c.byFolder = ! c.sources.empty() && query.folderIds.isNotEmpty();
    if (c.byFolder)
    {
        for (auto id : SearchSql::parseFolderIds (query.folderIds))
            c.folders.push_back (id);
        std::sort (c.folders.begin(), c.folders.end());
    }

    bool textIsATypedWord = false;
    for (const auto& word : query.textTags)
    {
        if (word == nullptr)
            continue;
        c.words.push_back (fold (word->getName().toStdString()));
        textIsATypedWord = textIsATypedWord || word->getName() == query.text;
    }
    if (query.text.isNotEmpty() && ! textIsATypedWord)
        c.words.push_back (fold (query.text.toStdString()));
    // An empty word matches every name.
    c.words.erase (std::remove_if (c.words.begin(), c.words.end(), [] (const std::string& w) { return w.empty(); }),
                   c.words.end());

    c.byKey = SearchSql::filtersByKey (query);
    if (c.byKey)
    {
        for (const auto& tag : query.keyTags)
            if (tag != nullptr)
                c.keys.push_back (tag->getKey());
        std::sort (c.keys.begin(), c.keys.end());
    }

    c.bySelection = query.multiSelectionOnly && (! query.selectedIds.empty() || query.tempTableName.isNotEmpty());
    if (c.bySelection)
    {
        c.selectionFromTable = query.selectedIds.empty();
        c.selectedIds.assign (query.selectedIds.begin(), query.selectedIds.end());
    }

    c.favouritesOnly = query.favouritesOnly;
    c.loopMode = query.loopMode;
    c.notLoggedIn = query.notLoggedIn;
    c.notDownloadedOnly = query.notDownloadedOnly;
    c.hideDuplicates = query.hideDuplicates;
    return c;
}

bool SearchIndexEvaluator::narrows (const Criteria& wider, const Criteria& narrower)
{
    if (wider.hideDuplicates || wider.favouritesOnly || wider.bySelection || wider.besidesWords() != narrower.besidesWords())
        return false;

    // A name holding a word holds every part of it.
    for (const auto& word : wider.words)
        if (std::none_of (narrower.words.begin(), narrower.words.end(), [&] (const std::string& w)
                          { return w.find (word) != std::string::npos; }))
            return false;

    return true;
}

SearchIndexEvaluator::Result SearchIndexEvaluator::evaluate (const SearchQuery& query, const std::vector<int>& favourites,
                                                             const std::vector<int>& tableSelection) const
{
    jassert (canAnswer (query));
    return evaluate (criteriaOf (query), favourites, tableSelection);
}

SearchIndexEvaluator::Result SearchIndexEvaluator::evaluate (const Criteria& criteria, const std::vector<int>& favourites,
                                                             const std::vector<int>& tableSelection, const SlotList* within) const
{
    const auto& tagIds = criteria.tagIds;
    const bool byTags = criteria.byTags;
    const bool allOfSeveral = criteria.matchAllTags && tagIds.size() >= 2;
    const auto& sources = criteria.sources;
    const bool bySource = ! sources.empty();
    const auto& folders = criteria.folders;
    const bool byFolder = criteria.byFolder;
    const auto& words = criteria.words;
    const bool byKey = criteria.byKey;
    const auto& wantedKeys = criteria.keys;
    const bool bySelection = criteria.bySelection;
    const auto loopMode = criteria.loopMode;

    std::vector<int> selected;
    if (bySelection)
    {
        selected = criteria.selectionFromTable ? tableSelection : criteria.selectedIds;
        std::sort (selected.begin(), selected.end());
    }

    std::vector<int> favouriteIds;
    if (criteria.favouritesOnly)
    {
        favouriteIds = favourites;
        std::sort (favouriteIds.begin(), favouriteIds.end());
    }

    // Nothing but, logged out, the store's samples not downloaded left out:
    // the whole library, counted without listing it.
    if (words.empty() && ! byTags && ! bySource && ! byKey && ! bySelection && ! criteria.favouritesOnly
        && loopMode == SearchQuery::allSamples && ! criteria.hideDuplicates
        && (criteria.notLoggedIn || ! criteria.notDownloadedOnly))
    {
        Result result;
        result.everyFile = true;
        result.lessNotDownloaded = criteria.notLoggedIn;
        result.everyFileCount = (size_t) liveFiles;

        if (result.lessNotDownloaded)
        {
            size_t count = 0;
            for (uint32_t slot = 0; slot < (uint32_t) fileIds.size(); ++slot)
                count += inEveryFile (result, slot) ? 1 : 0;
            result.everyFileCount = count;
        }

        return result;
    }

    // The runs of the words of three or more bytes: a name must hold them
    // all, and no name holds one that was never seen.
    uint64_t wordRuns = 0;
    bool anyNameMayMatch = true;
    for (const auto& word : words)
    {
        wordRuns |= runsSignature (word.data(), word.size());
        anyNameMayMatch = anyNameMayMatch && anyNameMayHoldRunsOf (word);
    }

    size_t firstWordToCheck = 0;
    auto matches = [&] (uint32_t slot)
    {
        if (bySource && ! containsSorted (sources, (int64_t) sourceIds[slot]))
            return false;
        if (byFolder && ! containsSorted (folders, (int64_t) folderIds[slot]))
            return false;

        if (criteria.notLoggedIn)
        {
            if (statuses[slot] == notDownloadedStatus)
                return false;
        }
        else if (criteria.notDownloadedOnly && statuses[slot] != notDownloadedStatus)
        {
            return false;
        }

        if (loopMode == SearchQuery::oneShotsOnly && loops[slot] != 0)
            return false;
        if (loopMode != SearchQuery::allSamples && loopMode != SearchQuery::oneShotsOnly && loops[slot] != 1)
            return false;

        if (byKey && ((flags[slot] & keyNull) != 0 || ! containsSorted (wantedKeys, keys[slot])))
            return false;

        if (bySelection && ! containsSorted (selected, fileIds[slot]))
            return false;
        if (criteria.favouritesOnly && ! containsSorted (favouriteIds, fileIds[slot]))
            return false;

        // The names last: the columns above pass most files over for less.
        if ((nameSignatures[slot] & wordRuns) != wordRuns)
            return false;
        for (size_t w = firstWordToCheck; w < words.size(); ++w)
            if (! nameContains (slot, words[w]))
                return false;

        return true;
    };

    // The codes of the listed tags the index holds: a file of any of them.
    std::vector<uint16_t> listedCodes;
    for (auto tag : tagIds)
        if (const auto code = findCodeOfTag (tag); code != unknownTagCode)
            listedCodes.push_back (code);
    auto hasAListedTag = [&] (uint32_t slot)
    {
        const auto* first = tagPool.data() + tagStarts[slot];
        const auto* last = first + tagCounts[slot];
        return std::find_first_of (first, last, listedCodes.begin(), listedCodes.end()) != last;
    };

    // Candidates: the files of the listed tags, or of the words, or all.
    SlotList candidates;
    bool candidatesMatch = false;

    if (! anyNameMayMatch)
    {
    }
    else if (within != nullptr)
    {
        // Checked whole, in parts side by side.
        const auto count = within->size();
        candidates = joinedParts (count, partsFor (count * namesPerListedFile), [&] (size_t first, size_t last, SlotList& found)
        {
            for (auto i = first; i < last; ++i)
            {
                const auto slot = (*within)[i];
                if ((nameSignatures[slot] & wordRuns) == wordRuns && (flags[slot] & alive) != 0
                    && (! byTags || hasAListedTag (slot)) && matches (slot))
                    found.push_back (slot);
            }
        });
        candidatesMatch = true;
    }
    else if (byTags)
    {
        // Every file's few tag codes are read in one pass: no list of files
        // per tag is kept beside them.
        if (! listedCodes.empty())
        {
            for (uint32_t slot = 0; slot < (uint32_t) fileIds.size(); ++slot)
            {
                // The words' runs first: one word per name, read in order.
                if ((nameSignatures[slot] & wordRuns) == wordRuns && (flags[slot] & alive) != 0 && hasAListedTag (slot))
                    candidates.push_back (slot);
            }
        }
    }
    else if (wordRuns != 0 && __builtin_popcountll (wordRuns) >= minimumFilterRuns)
    {
        // The runs first, as few names hold them all; the whole check runs
        // in parts side by side, as it reads and never allocates.
        const auto count = fileIds.size();
        candidates = joinedParts (count, partsFor (count), [&] (size_t first, size_t last, SlotList& found)
        {
            const auto* signatures = nameSignatures.data();
            for (auto slot = (uint32_t) first; slot < (uint32_t) last; ++slot)
                if ((signatures[slot] & wordRuns) == wordRuns && (flags[slot] & alive) != 0 && matches (slot))
                    found.push_back (slot);
        });
        candidatesMatch = true;
    }
    else if (! words.empty())
    {
        candidates = slotsContaining (words.front());
        firstWordToCheck = 1;
    }
    else
    {
        candidates.reserve ((size_t) liveFiles);
        for (uint32_t slot = 0; slot < (uint32_t) fileIds.size(); ++slot)
            if ((flags[slot] & alive) != 0)
                candidates.push_back (slot);
    }

    std::vector<uint16_t> tagCodesWanted;
    for (auto tag : tagIds)
        tagCodesWanted.push_back (findCodeOfTag (tag));

    auto tagMask = [&] (uint32_t slot)
    {
        uint64_t mask = 0;
        for (size_t t = 0; t < tagCodesWanted.size() && t < 64; ++t)
            if (hasTagCode (slot, tagCodesWanted[t]))
                mask |= (uint64_t) 1 << t;
        return mask;
    };

    Result result;
    result.slots.reserve (candidates.size());

    if (! criteria.hideDuplicates)
    {
        for (auto slot : candidates)
        {
            if (! candidatesMatch && ! matches (slot))
                continue;

            if (allOfSeveral)
            {
                bool all = true;
                for (auto code : tagCodesWanted)
                    all = all && hasTagCode (slot, code);
                if (! all)
                    continue;
            }

            result.slots.push_back (slot);
        }
        return result;
    }

    // One file per content: the lowest id of the matching files sharing a hash;
    // with all of several tags, the content must carry them between its files.
    const uint64_t allTags = tagIds.size() >= 64 ? ~(uint64_t) 0 : (((uint64_t) 1 << tagIds.size()) - 1);
    struct Group
    {
        uint32_t slot;
        uint64_t mask;
    };
    std::unordered_map<uint64_t, Group> numbered, other;

    for (auto slot : candidates)
    {
        if (! candidatesMatch && ! matches (slot))
            continue;

        const auto mask = allOfSeveral ? tagMask (slot) : 0;

        if (hashKinds[slot] == 0)
        {
            if (! allOfSeveral || mask == allTags)
                result.slots.push_back (slot);
            continue;
        }

        auto& groups = hashKinds[slot] == 1 ? numbered : other;
        auto [entry, isNew] = groups.try_emplace (hashValues[slot], Group { slot, mask });
        if (! isNew)
        {
            entry->second.mask |= mask;
            if (fileIds[slot] < fileIds[entry->second.slot])
                entry->second.slot = slot;
        }
    }

    for (const auto* groups : { &numbered, &other })
        for (const auto& entry : *groups)
            if (! allOfSeveral || entry.second.mask == allTags)
                result.slots.push_back (entry.second.slot);

    return result;
}

size_t SearchIndexEvaluator::partsOf (const Result& result) const noexcept
{
    return std::max<size_t> (1, result.everyFile ? partsFor (fileIds.size()) : partsFor (result.slots.size() * namesPerListedFile));
}

template <typename Visit>
void SearchIndexEvaluator::forEachSlotOfPart (const Result& result, size_t part, size_t parts, const Visit& visit) const
{
    const auto count = result.everyFile ? fileIds.size() : result.slots.size();
    const auto last = (part + 1) * count / parts;
    for (auto i = part * count / parts; i < last; ++i)
    {
        if (! result.everyFile)
            visit (result.slots[i]);
        else if (inEveryFile (result, (uint32_t) i))
            visit ((uint32_t) i);
    }
}

// Each part marks the codes it meets in a table of its own, made before.
std::set<int> SearchIndexEvaluator::tagsOf (const Result& result) const
{
    const auto codes = tagOfCode.size();
    const auto parts = partsOf (result);
    std::vector<std::vector<uint8_t>> seen (parts, std::vector<uint8_t> (codes, 0));

    partedScan.run (parts, [&] (size_t part)
    {
        auto& marks = seen[part];
        forEachSlotOfPart (result, part, parts, [&] (uint32_t slot)
        {
            const auto* tags = tagPool.data() + tagStarts[slot];
            for (uint16_t i = 0; i < tagCounts[slot]; ++i)
                marks[tags[i]] = 1;
        });
    });

    std::set<int> found;
    for (size_t code = 0; code < codes; ++code)
        for (const auto& marks : seen)
            if (marks[code] != 0)
            {
                found.insert (tagOfCode[code] == nullInt ? 0 : tagOfCode[code]);
                break;
            }

    return found;
}

// Keys past the common ones are rare: a part only notes that it met one,
// and its files are read again here for them, so no part allocates.
std::set<int> SearchIndexEvaluator::keysOf (const Result& result) const
{
    constexpr int commonKeys = 37;
    struct Seen
    {
        std::array<bool, commonKeys> common {};
        bool other = false;
    };
    const auto keyOf = [this] (uint32_t slot) { return (flags[slot] & keyNull) != 0 ? 0 : (int) keys[slot]; };

    const auto parts = partsOf (result);
    std::vector<Seen> seen (parts);

    partedScan.run (parts, [&] (size_t part)
    {
        auto& marks = seen[part];
        forEachSlotOfPart (result, part, parts, [&] (uint32_t slot)
        {
            const int key = keyOf (slot);
            if (key >= 0 && key < commonKeys)
                marks.common[(size_t) key] = true;
            else
                marks.other = true;
        });
    });

    std::set<int> found;
    for (size_t part = 0; part < parts; ++part)
    {
        for (int key = 0; key < commonKeys; ++key)
            if (seen[part].common[(size_t) key])
                found.insert (key);

        if (seen[part].other)
            forEachSlotOfPart (result, part, parts, [&] (uint32_t slot) { found.insert (keyOf (slot)); });
    }

    return found;
}

} // namespace vexa
