#pragma once

#include "database/BuiltStatement.h"
#include "state/SearchQuery.h"

#include <juce_core/juce_core.h>

namespace vexa
{

// The SQL of the sample search, assembled from a SearchQuery: pure functions
// from a query to statement text and bound values, usable from any thread.
// Every value that is not a program-made integer is bound; the only name
// written into the text is a selection table the program made.
class SearchSql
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

    // The columns of the sample query, in the order of sampleColumnList.
    enum SampleColumn
    {
        id,
        fileId,
        tagId,
        filePath,
        fileName,
        sourceId,
        length,
        loop,
        tagHash,
        folderId,
        fileSize,
        dateAdded,
        tempo,
        key,
        useFilters,
        lowPassCutoff,
        lowPassResonance,
        lowPassSlope,
        highPassCutoff,
        highPassResonance,
        highPassSlope,
        fadeIn,
        fadeOut,
        gain,
        hash,
        selectedTime,
        peakLevel,
        downloadUrl,
        previewUrl,
        status,
        numSampleColumns
    };

    // The columns of the single-item query, in the order of itemColumnList.
    enum ItemColumn
    {
        itemId,
        itemFileId,
        itemTagId,
        itemFilePath,
        itemFileName,
        itemSourceId,
        itemLength,
        itemLoop,
        itemTagHash,
        itemFolderId,
        itemFileSize,
        itemDateAdded,
        itemTempo,
        itemKey,
        itemDownloadUrl,
        itemPreviewUrl,
        itemStatus,
        numItemColumns
    };

    // "ft.id, ft.file_id, ... files.status " in SampleColumn order.
    static const juce::String& sampleColumnList();

    static void buildWhereClause (BuiltStatement& statement, const SearchQuery& query, const Aliases& aliases);
    static BuiltStatement buildInnerQuery (const SearchQuery& query, InnerForm form, bool walkSortIndex = false);
    static BuiltStatement buildQuery (const SearchQuery& query, bool countOnly, bool innerOnly);
    static BuiltStatement buildIdQuery (const SearchQuery& query, int firstRow, int lastRow);
    static BuiltStatement buildAvailableTagsQuery (const SearchQuery& query);
    static BuiltStatement buildAvailableKeysQuery (const SearchQuery& query);
    static juce::String buildOrdering (const SearchQuery& query, const juce::String& alias, bool walkSortIndex = false);

    // Date added and file size have an index each. Written as NULLS LAST, their
    // ordering lets the page walk that index and stop after its rows instead
    // of sorting the whole result; the rows and their order are the same.
    static BuiltStatement buildQueryWalkingSortIndex (const SearchQuery& query);

    // The file ids of one search's result, kept in a table of the search
    // connection's own so that the page, tags and keys read it instead of
    // evaluating the whole search again.
    static constexpr const char* resultTable = "temp.search_result";
    static constexpr const char* createResultTable = "CREATE TEMP TABLE IF NOT EXISTS search_result (file_id INTEGER PRIMARY KEY)";
    static constexpr const char* emptyResultTable = "DELETE FROM temp.search_result";
    static BuiltStatement buildResultFill (const SearchQuery& query);
    static BuiltStatement buildPageFromResult (const SearchQuery& query);
    static BuiltStatement buildAvailableTagsFromResult();
    static BuiltStatement buildAvailableKeysFromResult();
    // The same keys found by asking, key by key, whether the result holds a
    // file of it.
    static BuiltStatement buildAvailableKeysByProbingResult();

    // The files the not-logged-in condition takes out of the library.
    static BuiltStatement buildHiddenStoreSampleCount();
    // The keys of a result that only hides store samples, probed key by key.
    static BuiltStatement buildAvailableKeysOfLibrary (const SearchQuery& query);

    // One file with all its tag rows, in ItemColumn order; binds the file id.
    static BuiltStatement buildItemQuery (int fileId);

    // The number of distinct files in the library.
    static constexpr const char* countTaggedFilesQuery = "SELECT COUNT(DISTINCT file_id) from file_tags;";

    // A name the selection model made: "temp_" and 32 lower-case hex digits.
    static bool isSelectionTableName (const juce::String& name);

    // Conditions the builder and the choice of plan both ask about.
    static bool filtersByKey (const SearchQuery& query);
    static bool sortsOnSampleMeta (const SearchQuery& query);

private:
    SearchSql() = delete;
};

} // namespace vexa
