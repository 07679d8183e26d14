#pragma once

#include "database/BuiltStatement.h"
#include "state/SearchQuery.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>

#include <memory>
#include <set>

namespace vexa
{

class AudioLibraryItem;
class FavouritesModel;
class LibraryState;
class MainLog;
class MultipleSelectionModel;
class SampleListModel;
class TagsModel;
class VexaModel;

// Runs the searches of one plug-in instance on its own read-only connection:
// turns the model's SearchQuery into SQL, counts the result, fills the paged
// sample list around a requested row, records the tags and keys of the result
// and keeps the multi-selection within it. Message thread only; every call
// runs synchronously and holds no read transaction when it returns.
class LocalSearchService
{
public:
    // Names the WHERE builder writes its conditions on.
    struct Aliases
    {
        juce::String fileTags { "ft2" };
        juce::String files { "files" };
        bool locationOnFileTags = true;
    };

    // What the inner page subquery is built for.
    enum class InnerForm
    {
        page,      // ordered and cut to the query's window
        count,     // unordered; recent files capped
        innerOnly  // unordered, uncut: the base of the derived queries
    };

    // SQL assembly. Every value that is not a program-made integer is bound.
    static void buildWhereClause (BuiltStatement& statement, const SearchQuery& query, const Aliases& aliases);
    static BuiltStatement buildInnerQuery (const SearchQuery& query, InnerForm form);
    static BuiltStatement buildQuery (const SearchQuery& query, bool countOnly, bool innerOnly);
    static BuiltStatement buildIdQuery (const SearchQuery& query, int firstRow, int lastRow);
    static BuiltStatement buildAvailableTagsQuery (const SearchQuery& query);
    static BuiltStatement buildAvailableKeysQuery (const SearchQuery& query);
    static juce::String buildOrdering (const SearchQuery& query, const juce::String& alias);

    // One keystroke runs several statements over the same result. When the
    // result has to be counted anyway, its file ids are kept in a table of the
    // search connection's own, and the page, tags and keys read that instead
    // of evaluating the whole search again.
    static constexpr const char* resultTable = "temp.search_result";
    static constexpr const char* createResultTable = "CREATE TEMP TABLE IF NOT EXISTS search_result (file_id INTEGER PRIMARY KEY)";
    static constexpr const char* emptyResultTable = "DELETE FROM temp.search_result";
    static bool canKeepResult (const SearchQuery& query);
    // The tags and keys of a result are those of a wider search when the
    // query narrows by tags (any of them) or by keys.
    static bool keptResultServesTags (const SearchQuery& query) { return query.matchAllTags || query.tags.empty(); }
    static bool keptResultServesKeys (const SearchQuery& query) { return query.keyTags.empty(); }
    static BuiltStatement buildResultFill (const SearchQuery& query);
    static BuiltStatement buildPageFromResult (const SearchQuery& query);
    static BuiltStatement buildAvailableTagsFromResult();
    static BuiltStatement buildAvailableKeysFromResult();

    // A name the selection model made: "temp_" and 32 lower-case hex digits.
    static bool isSelectionTableName (const juce::String& name);

private:
    LocalSearchService() = delete;

    JUCE_DECLARE_NON_COPYABLE (LocalSearchService)
};

} // namespace vexa
