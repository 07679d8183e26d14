#pragma once

#include "database/BuiltStatement.h"
#include "state/SearchQuery.h"

namespace vexa
{

// How one keystroke's statements are run: which count, page, tags and keys
// statement serves a query best, given what the search already knows of its
// result. Pure decisions, usable from any thread; the rows each choice gives
// are the same as the plain statements'.
class SearchPlan
{
public:
    // What the statements of one search already know of its result.
    struct ResultSoFar
    {
        bool keeping = false;  // this search may keep its result in the result table
        int keptSize = -1;     // files in the result table; -1 while not filled
        int countedSize = -1;  // files counted for this search; -1 while unknown

        bool hasKept() const noexcept { return keeping && keptSize >= 0; }
    };

    enum class Count
    {
        librarySize,            // the query is empty
        tagFileCount,           // one tag: its count of files
        packFileCounts,         // store packs: the sum of their file counts
        libraryLessHiddenFiles, // only store samples are hidden: the library's count less those
        keptResult,             // fill the result table; its size is the count
        countQuery              // the plain count statement
    };

    enum class Page
    {
        fromKeptResult,
        walkingSortIndex,
        fullQuery
    };

    enum class Tags
    {
        fromKeptResult,
        fullQuery
    };

    enum class Keys
    {
        ofLibrary,
        probingKeptResult,
        fromKeptResult,
        fullQuery
    };

    static Count chooseCount (const SearchQuery& query, bool keepingResult);
    // librarySize: the library's file count.
    static Page choosePage (const SearchQuery& query, const ResultSoFar& result, int librarySize);
    static Tags chooseTags (const SearchQuery& query, const ResultSoFar& result);
    static Keys chooseKeys (const SearchQuery& query, const ResultSoFar& result, int librarySize);

    static BuiltStatement statementFor (Page page, const SearchQuery& query);
    static BuiltStatement statementFor (Tags tags, const SearchQuery& query);
    static BuiltStatement statementFor (Keys keys, const SearchQuery& query);

    // Whether the count's shortcuts (empty query, one tag, a pack) may be
    // taken: they don't know the duplicates or the download status.
    static bool countShortcutAllowed (const SearchQuery& query);

    // The walk pays one row lookup per file it passes, so it is taken only
    // when the page lies early in a result that is known to be large.
    static bool pageCanWalkSortIndex (const SearchQuery& query, int resultSize);

    // One keystroke runs several statements over the same result. When the
    // result has to be counted anyway, its file ids are kept in the result
    // table, and the page, tags and keys read that.
    static bool canKeepResult (const SearchQuery& query);
    // The tags and keys of a result are those of a wider search when the
    // query narrows by tags (any of them) or by keys.
    static bool keptResultServesTags (const SearchQuery& query) { return query.matchAllTags || query.tags.empty(); }
    static bool keptResultServesKeys (const SearchQuery& query) { return query.keyTags.empty(); }
    // Probing key by key makes far fewer lookups when the result is most of the library.
    static bool keysByProbing (int resultSize, int librarySize);

    // With no criterion but the hiding of store samples that are not
    // downloaded, the result is nearly the whole library. Listing it costs
    // more than the rest of the keystroke, so its size is the library's file
    // count less the hidden files, and its keys are probed key by key.
    // ignoringKeys: the key filter is left out (the keys query).
    static bool onlyHidesStoreSamples (const SearchQuery& query, bool ignoringKeys);

private:
    SearchPlan() = delete;
};

} // namespace vexa
