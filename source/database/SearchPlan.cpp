#include "database/SearchPlan.h"

#include "database/SearchSql.h"

#include <cmath>

namespace vexa
{

SearchPlan::Count SearchPlan::chooseCount (const SearchQuery& query, bool keepingResult)
{
    if (query.isEmpty())
        return Count::librarySize;

    if (query.isSingleTagOnly() && countShortcutAllowed (query))
        return Count::tagFileCount;

    if (query.isPackOnly() && countShortcutAllowed (query))
        return Count::packFileCounts;

    if (onlyHidesStoreSamples (query, false))
        return Count::libraryLessHiddenFiles;

    if (keepingResult && canKeepResult (query))
        return Count::keptResult;

    return Count::countQuery;
}

SearchPlan::Page SearchPlan::choosePage (const SearchQuery& query, const ResultSoFar& result, int librarySize)
{
    // Ordering a small result beats walking the whole library in display
    // order; the two cost the same near sqrt (page x library) files.
    const auto library = (double) juce::jmax (1, librarySize);

    if (result.hasKept() && result.keptSize <= std::sqrt ((double) juce::jmax (1, query.limit) * library))
        return Page::fromKeptResult;

    if (result.keeping && result.countedSize >= 0 && pageCanWalkSortIndex (query, result.countedSize))
        return Page::walkingSortIndex;

    return Page::fullQuery;
}

SearchPlan::Tags SearchPlan::chooseTags (const SearchQuery& query, const ResultSoFar& result)
{
    return result.hasKept() && keptResultServesTags (query) ? Tags::fromKeptResult : Tags::fullQuery;
}

SearchPlan::Keys SearchPlan::chooseKeys (const SearchQuery& query, const ResultSoFar& result, int librarySize)
{
    if (onlyHidesStoreSamples (query, true))
        return Keys::ofLibrary;

    if (! (result.hasKept() && keptResultServesKeys (query)))
        return Keys::fullQuery;

    return keysByProbing (result.keptSize, librarySize) ? Keys::probingKeptResult : Keys::fromKeptResult;
}

BuiltStatement SearchPlan::statementFor (Page page, const SearchQuery& query)
{
    switch (page)
    {
        case Page::fromKeptResult:   return SearchSql::buildPageFromResult (query);
        case Page::walkingSortIndex: return SearchSql::buildQueryWalkingSortIndex (query);
        case Page::fullQuery:        break;
    }

    return SearchSql::buildQuery (query, false, false);
}

BuiltStatement SearchPlan::statementFor (Tags tags, const SearchQuery& query)
{
    return tags == Tags::fromKeptResult ? SearchSql::buildAvailableTagsFromResult() : SearchSql::buildAvailableTagsQuery (query);
}

BuiltStatement SearchPlan::statementFor (Keys keys, const SearchQuery& query)
{
    switch (keys)
    {
        case Keys::ofLibrary:         return SearchSql::buildAvailableKeysOfLibrary (query);
        case Keys::probingKeptResult: return SearchSql::buildAvailableKeysByProbingResult();
        case Keys::fromKeptResult:    return SearchSql::buildAvailableKeysFromResult();
        case Keys::fullQuery:         break;
    }

    return SearchSql::buildAvailableKeysQuery (query);
}

bool SearchPlan::countShortcutAllowed (const SearchQuery& query)
{
    return ! query.hideDuplicates && ! query.notDownloadedOnly && ! query.notLoggedIn;
}

bool SearchPlan::pageCanWalkSortIndex (const SearchQuery& query, int resultSize)
{
    // Past about a quarter of the result the walk costs more than the sort.
    constexpr int walkedShareOfResult = 4;

    return ! query.recentOnly && query.limit >= 0
        && (query.sortColumn == SearchQuery::sortByFileSize || query.sortColumn == SearchQuery::sortByDateAdded)
        && (juce::int64) (juce::jmax (0, query.offset) + query.limit) * walkedShareOfResult <= (juce::int64) resultSize;
}

bool SearchPlan::canKeepResult (const SearchQuery& query)
{
    // The recent files are counted unordered up to their limit, so the counted
    // set need not be the page's.
    return ! query.recentOnly;
}

bool SearchPlan::keysByProbing (int resultSize, int librarySize)
{
    // A probe may walk every analysed file of a key the result lacks, so it
    // pays only when the result covers a good share of the library.
    constexpr int librarySharePerResult = 4;
    return (juce::int64) resultSize * librarySharePerResult >= (juce::int64) librarySize;
}

bool SearchPlan::onlyHidesStoreSamples (const SearchQuery& query, bool ignoringKeys)
{
    // Only-not-downloaded leaves a small result, better listed.
    return query.text.isEmpty() && query.textTags.empty() && query.tags.empty() && ! query.favouritesOnly
        && query.loopMode == SearchQuery::allSamples && query.sourceIds.empty() && ! query.multiSelectionOnly
        && (ignoringKeys || ! SearchSql::filtersByKey (query)) && ! query.recentOnly && ! query.hideDuplicates
        && (query.notLoggedIn || ! query.notDownloadedOnly);
}

} // namespace vexa
