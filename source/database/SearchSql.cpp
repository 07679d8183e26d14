/*
 * Turns a search query into SQLite statements for its page, its count, its ids and the tags and
 * keys to offer, without running them. The heart is buildInnerQuery, which picks file ids from
 * file_tags by joins, conditions and grouping; the page, count, id, tag and key statements wrap or
 * return it. sampleQueryAround then reads full rows for a page of ids. A second family reads a
 * result table instead, and needs the statement of buildResultFill to have run first for the same
 * search. Apart from two select texts built once, no state is kept between calls.
 */
#include "database/SearchSql.h"

#include "state/DownloadStatus.h"
#include "state/SelectionTable.h"
#include "state/TagNode.h"

#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace vexa
{

namespace
{
    // Samples only in the store, not on disk.
    constexpr int notDownloadedStatus = DownloadStatus::remote;
    // The hyphens in the name are why it is quoted with backticks where it is used. INDEXED BY is
    // a demand, not a hint: if the database has no index of this name, the statement fails to
    // prepare.
    constexpr const char* packIndexName = "file_tags-source_id-file_name";

    // The select list of the sample query, one entry per SearchSql::SampleColumn.
    constexpr const char* sampleColumnExpressions[] = {
        "ft.id", "ft.file_id", "ft.tag_id", "ft.file_path", "ft.file_name", "ft.source_id", "ft.length", "ft.loop",
        "ft.tag_hash", "ft.folder_id", "ft.filesize", "ft.date_added", "sample_meta.tempo", "sample_meta.key",
        "sample_meta.use_filters", "sample_meta.lowpass_cutoff", "sample_meta.lowpass_resonance",
        "sample_meta.lowpass_slope", "sample_meta.highpass_cutoff", "sample_meta.highpass_resonance",
        "sample_meta.highpass_slope", "sample_meta.fade_in", "sample_meta.fade_out", "sample_meta.gain", "files.hash",
        "files.selected_time", "sample_meta.peak_level", "files.download_url", "files.preview_url", "files.status"
    };
    // Checks the number of entries, not their order: swapping two expressions still compiles but
    // puts values under the wrong SampleColumn.
    static_assert (std::size (sampleColumnExpressions) == (size_t) SearchSql::numSampleColumns);

    // The select list of the single-item query, one entry per SearchSql::ItemColumn.
    constexpr const char* itemColumnExpressions[] = {
        "ft.id", "ft.file_id", "ft.tag_id", "ft.file_path", "ft.file_name", "ft.source_id", "ft.length", "ft.loop",
        "ft.tag_hash", "ft.folder_id", "ft.filesize", "ft.date_added", "sm.tempo", "sm.key", "f.download_url",
        "f.preview_url", "f.status"
    };
    // As above, only a missing or extra entry is caught here, not a misplaced one.
    static_assert (std::size (itemColumnExpressions) == (size_t) SearchSql::numItemColumns);

    // The trailing space lets the caller append FROM directly.
    template <size_t n>
    juce::String columnList (const char* const (&expressions)[n])
    {
        juce::StringArray columns;
        for (auto* expression : expressions)
            columns.add (expression);
        return columns.joinIntoString (", ") + " ";
    }

    // Being a set, the ids are distinct and ascending. Both matter: the size is the number of tags
    // a file must have in match-all mode, and the first id tells whether all of them are above the
    // untagged one.
    std::set<int> tagIdsOf (const SearchQuery::TagList& tags)
    {
        std::set<int> ids;
        for (const auto& tag : tags)
            if (tag != nullptr)
                ids.insert (tag->getId());
        return ids;
    }

    std::set<int> keysOf (const SearchQuery::TagList& keyTags)
    {
        std::set<int> keys;
        for (const auto& tag : keyTags)
            if (tag != nullptr)
                keys.insert (tag->getKey());
        return keys;
    }

    // The folder ids arrive as comma-separated text from the state tree; only
    // tokens that are whole integers count.
    std::vector<juce::int64> parseFolderIdList (const juce::String& folderIds)
    {
        std::vector<juce::int64> ids;
        for (auto token : juce::StringArray::fromTokens (folderIds, ",", ""))
        {
            token = token.trim();
            // The sign is set aside so that the digit check sees the number alone. "-12, 7, x,
            // 3.5" gives -12 and 7, and a lone "-" leaves no digits and is dropped. Eighteen
            // digits at most keeps each value within 64 bits.
            const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;

            if (digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly ("0123456789"))
                ids.push_back (token.getLargeIntValue());
        }
        return ids;
    }

    // Ids carried in the query itself win over the table: with any present, buildWhereClause lists
    // them and no selection table is joined.
    bool usesSelectionTable (const SearchQuery& query)
    {
        return query.multiSelectionOnly && query.selectedIds.empty() && query.tempTableName.isNotEmpty();
    }

    juce::String selectionTableJoin (const SearchQuery& query, const juce::String& alias)
    {
        // A table name can't be a bound value, so it becomes part of the SQL text. Any name not of
        // the expected form stops the build with an exception, which reaches whoever asked for the
        // statement.
        if (! SearchSql::isSelectionTableName (query.tempTableName))
            throw std::invalid_argument ("not a selection table name: " + query.tempTableName.toStdString());

        return "INNER JOIN `" + query.tempTableName + "` t ON " + alias + ".file_id = t.id ";
    }

    // Counts distinct tags, so the same tag listed twice is one tag and the query takes the plain
    // DISTINCT form.
    bool matchesAllOfSeveralTags (const SearchQuery& query)
    {
        return query.matchAllTags && tagIdsOf (query.tags).size() >= 2;
    }

    // Has to name each option that makes buildInnerQuery's conditions, grouping or ordering
    // mention the files table. A new use of files without an entry here gives a statement that
    // names a table it never joined.
    bool readsFilesTable (const SearchQuery& query)
    {
        return query.recentOnly || query.hideDuplicates || query.notLoggedIn || query.notDownloadedOnly;
    }

    // Files without a content hash (not analysed yet) never stand for each other.
    constexpr const char* duplicateGroup = "IFNULL(NULLIF(files.hash, ''), -ft2.file_id)";

    juce::String grouping (const SearchQuery& query)
    {
        // The WHERE clause has already cut the rows to the listed tags, so counting the distinct
        // ones left in a group tells whether all are there. For tags 4 and 9 the clause ends in "=
        // 2", and a file with only tag 4 counts 1 and drops out.
        if (matchesAllOfSeveralTags (query))
            return "GROUP BY " + juce::String (query.hideDuplicates ? duplicateGroup : "ft2.file_id")
                 + " HAVING COUNT(DISTINCT ft2.tag_id) = " + juce::String ((int) tagIdsOf (query.tags).size()) + " ";

        if (query.hideDuplicates)
            return "GROUP BY " + juce::String (duplicateGroup) + " ";

        return {};
    }

    // Typed words match literally: "%" and "_" are escaped like the escape
    // character itself.
    constexpr const char* likeEscape = " ESCAPE '\\' ";

    juce::String limitClause (int limit, int offset)
    {
        return "LIMIT " + juce::String (limit) + " OFFSET " + juce::String (juce::jmax (0, offset));
    }
}

juce::String SearchSql::containsPattern (const juce::String& word)
{
    // The backslash must be doubled first; done last, it would also double the ones added before
    // "%" and "_". "50%_a" becomes "%50\%\_a%". The pattern works only in a LIKE that names the
    // backslash as its ESCAPE character.
    return "%" + word.replace ("\\", "\\\\").replace ("%", "\\%").replace ("_", "\\_") + "%";
}

std::vector<juce::int64> SearchSql::parseFolderIds (const juce::String& folderIds)
{
    return parseFolderIdList (folderIds);
}

const juce::String& SearchSql::sampleColumnList()
{
    static const juce::String list = columnList (sampleColumnExpressions);
    return list;
}

// Gives one row per file_tags row, so a file with three tags comes back three times. The files
// join is an inner one: without a files row there is no result.
BuiltStatement SearchSql::buildItemQuery (int fileId)
{
    // Files not analysed yet have no sample_meta row and still load.
    static const juce::String select = "SELECT " + columnList (itemColumnExpressions)
        + "FROM file_tags AS ft LEFT JOIN sample_meta AS sm ON sm.id = ft.file_id "
          "JOIN files AS f ON f.id = ft.file_id WHERE ft.file_id = ";

    return BuiltStatement (select).bind ((juce::int64) fileId);
}

bool SearchSql::filtersByKey (const SearchQuery& query)
{
    // Suspending the filter leaves the chosen keys in the query but takes them out of the
    // conditions, which is how the available-key statements look past them.
    return ! query.keyTags.empty() && ! query.keyFilterSuspended;
}

bool SearchSql::sortsOnSampleMeta (const SearchQuery& query)
{
    // Recent files are ordered by when they were selected, whatever the sort column, so they need
    // no sample_meta for sorting.
    return ! query.recentOnly
        && (query.sortColumn == SearchQuery::sortByTypeAndTempo || query.sortColumn == SearchQuery::sortByKey);
}

// These are the columns buildOrdering has a case for; a column added there belongs here too.
// Anything else is ordered by file id alone.
bool SearchSql::ordersByColumn (const SearchQuery& query)
{
    switch (query.sortColumn)
    {
        case SearchQuery::sortByName:
        case SearchQuery::sortByKey:
        case SearchQuery::sortByTypeAndTempo:
        case SearchQuery::sortByLength:
        case SearchQuery::sortByFileSize:
        case SearchQuery::sortByDateAdded:
            return true;
        default:
            return false;
    }
}

bool SearchSql::isSelectionTableName (const juce::String& name)
{
    const juce::String prefix (SelectionTable::namePrefix);

    // Exact length, prefix and lower-case hex digits together leave no room after the prefix for a
    // backtick, which would end the quoted name early.
    return name.length() == prefix.length() + SelectionTable::nameDigits && name.startsWith (prefix)
        && name.substring (prefix.length()).containsOnly ("0123456789abcdef");
}

// Appends nothing at all when no condition applies, which buildAvailableKeysOfLibrary relies on to
// choose between WHERE and AND. The caller must have joined the tables the conditions name, under
// the given aliases.
void SearchSql::buildWhereClause (BuiltStatement& statement, const SearchQuery& query, const Aliases& aliases)
{
    const auto& ft = aliases.fileTags;
    const auto& files = aliases.files;
    // Source and folder are columns of both file_tags and files, so the caller chooses which table
    // answers for them.
    const auto& location = aliases.locationOnFileTags ? ft : files;

    std::vector<BuiltStatement> conditions;
    auto add = [&conditions] (BuiltStatement condition) { conditions.push_back (std::move (condition)); };

    // The recent list ignores tags, location, status, text, loop and key filters; of the
    // conditions built here, only the selected ids below still narrow it.
    if (query.recentOnly)
    {
        add (BuiltStatement (files + ".selected_time IS NOT NULL "));
    }
    else
    {
        if (! query.tags.empty())
        {
            const auto ids = tagIdsOf (query.tags);
            add (BuiltStatement (ft + ".tag_id IN ").appendIntegerList (ids).append (" "));

            // Says what the list already implies, so the partial (tag_id, file_id)
            // index serves the condition without reading the rows.
            if (! ids.empty() && *ids.begin() > TagNode::untaggedId)
                add (BuiltStatement (ft + ".tag_id > 0 "));
        }

        if (! query.sourceIds.empty())
        {
            // Folder ids count only together with a source: without one they are ignored.
            add (BuiltStatement (location + ".source_id IN ").appendIntegerList (query.sourceIds).append (" "));

            if (query.folderIds.isNotEmpty())
                add (BuiltStatement (location + ".folder_id IN ").appendIntegerList (parseFolderIdList (query.folderIds)).append (" "));
        }

        // IS NOT also keeps files whose status is null or that have no files row, where "<>" would
        // drop them. Not being logged in takes precedence over asking for store samples only.
        if (query.notLoggedIn)
            add (BuiltStatement (files + ".status IS NOT " + juce::String (notDownloadedStatus) + " "));
        else if (query.notDownloadedOnly)
            add (BuiltStatement (files + ".status = " + juce::String (notDownloadedStatus) + " "));

        // The free text may repeat one of the typed words, and then needs no second LIKE. Words
        // "kick" and "snare" with text "kick" give two conditions; with text "ki" they give three.
        bool textIsATypedWord = false;
        for (const auto& word : query.textTags)
        {
            if (word == nullptr)
                continue;

            add (BuiltStatement (ft + ".file_name LIKE ").bind (SearchSql::containsPattern (word->getName())).append (likeEscape));
            textIsATypedWord = textIsATypedWord || word->getName() == query.text;
        }

        if (query.text.isNotEmpty() && ! textIsATypedWord)
            add (BuiltStatement (ft + ".file_name LIKE ").bind (SearchSql::containsPattern (query.text)).append (likeEscape));

        // Any mode other than one-shots or all samples means loops.
        if (query.loopMode == SearchQuery::oneShotsOnly)
            add (BuiltStatement (ft + ".loop = 0 "));
        else if (query.loopMode != SearchQuery::allSamples)
            add (BuiltStatement (ft + ".loop = 1 "));

        if (filtersByKey (query))
            add (BuiltStatement ("sample_meta.key IN ").appendIntegerList (keysOf (query.keyTags)).append (" "));
    }

    if (query.multiSelectionOnly && ! query.selectedIds.empty())
        add (BuiltStatement (ft + ".file_id IN ").appendIntegerList (query.selectedIds).append (" "));

    if (conditions.empty())
        return;

    statement.append ("WHERE ");
    for (size_t i = 0; i < conditions.size(); ++i)
    {
        if (i > 0)
            statement.append ("AND ");
        statement.append (conditions[i]);
    }
}

juce::String SearchSql::buildOrdering (const SearchQuery& query, const juce::String& alias, bool walkSortIndex)
{
    const juce::String direction = query.ascending ? "ASC" : "DESC";
    // The file id settles ties, so the order is total. Without it, rows of equal value could
    // change places between two page loads and be shown twice or skipped.
    const auto tieBreak = alias + ".file_id " + direction + " ";

    if (query.recentOnly)
        return "ORDER BY files.selected_time DESC, " + alias + ".file_id DESC ";

    // Gives the same order as the IS NULL forms below, nulls last in both directions, but with the
    // column itself as the leading term, so an index on it can deliver the rows already sorted.
    if (walkSortIndex && (query.sortColumn == SearchQuery::sortByFileSize || query.sortColumn == SearchQuery::sortByDateAdded))
    {
        const juce::String column = query.sortColumn == SearchQuery::sortByFileSize ? ".filesize " : ".date_added ";
        return "ORDER BY " + alias + column + direction + " NULLS LAST, " + tieBreak;
    }

    switch (query.sortColumn)
    {
        case SearchQuery::sortByName:
            return "ORDER BY " + alias + ".file_name COLLATE NOCASE " + direction + ", " + tieBreak;
        case SearchQuery::sortByKey:
            // The comparison is 1 for key 0 and 0 for other keys, so key 0 comes after them in
            // either direction.
            return "ORDER BY sample_meta.key = 0, sample_meta.key " + direction + ", " + tieBreak;
        case SearchQuery::sortByTypeAndTempo:
            // Loops come before one-shots in both directions; only the tempo order turns round.
            return "ORDER BY " + alias + ".loop DESC, sample_meta.tempo " + direction + ", " + tieBreak;
        case SearchQuery::sortByLength:
            // Unknown lengths go last in both directions. Lengths 3, -1, null and 1 read 1, 3, -1,
            // null ascending and 3, 1, -1, null descending.
            return "ORDER BY " + alias + ".length IS NULL, " + alias + ".length < 0, " + alias + ".length " + direction + ", " + tieBreak;
        case SearchQuery::sortByFileSize:
            return "ORDER BY " + alias + ".filesize IS NULL, " + alias + ".filesize " + direction + ", " + tieBreak;
        case SearchQuery::sortByDateAdded:
            return "ORDER BY " + alias + ".date_added IS NULL, " + alias + ".date_added " + direction + ", " + tieBreak;
        default:
            return "ORDER BY " + tieBreak;
    }
}

BuiltStatement SearchSql::buildInnerQuery (const SearchQuery& query, InnerForm form, bool walkSortIndex)
{
    // A file's status is the same on all its rows, so checking it once per
    // file after the grouping keeps the same files; it saves a files lookup
    // for every row of every listed tag.
    if (form != InnerForm::page && matchesAllOfSeveralTags (query) && ! query.hideDuplicates
        && (query.notLoggedIn || query.notDownloadedOnly) && ! query.recentOnly)
    {
        // The page form can't take this path, as its limit would be applied before the status
        // check and leave pages short. Nor can hidden duplicates, where the smallest id of a group
        // may fail the check while another passes. Clearing both flags ends the recursion after
        // one step.
        auto anyStatus = query;
        anyStatus.notLoggedIn = anyStatus.notDownloadedOnly = false;

        return BuiltStatement ("SELECT grouped.file_id FROM (")
            .append (buildInnerQuery (anyStatus, form))
            .append (") AS grouped LEFT JOIN files ON grouped.file_id = files.id WHERE files.status "
                     + juce::String (query.notLoggedIn ? "IS NOT " : "= ") + juce::String (notDownloadedStatus) + " ");
    }

    // Grouped rows are one per file (or per content) already.
    BuiltStatement statement (query.hideDuplicates      ? "SELECT MIN(ft2.file_id) AS file_id FROM file_tags ft2 "
                              : matchesAllOfSeveralTags (query) ? "SELECT ft2.file_id FROM file_tags ft2 "
                                                                 : "SELECT DISTINCT ft2.file_id FROM file_tags ft2 ");

    // The count leaves the choice of index to SQLite.
    if (form != InnerForm::count && query.isPackOnly() && ! query.sourceIds.empty())
        statement.append ("INDEXED BY `" + juce::String (packIndexName) + "` ");

    // At most one files row per file, so the join is left out when nothing reads it.
    if (readsFilesTable (query))
        statement.append ("LEFT JOIN files ON ft2.file_id = files.id ");

    if (query.favouritesOnly)
        statement.append ("INNER JOIN favourites ON ft2.file_id = favourites.file_id ");

    // A large selection lives in its table; joining it here, inside the page,
    // gives the same rows as the id list of a small one.
    if (usesSelectionTable (query))
        statement.append (selectionTableJoin (query, "ft2"));

    // A count has no order, so there only a key filter brings the join in.
    if ((form != InnerForm::count && sortsOnSampleMeta (query)) || filtersByKey (query))
        statement.append ("LEFT JOIN sample_meta ON ft2.file_id = sample_meta.id ");

    buildWhereClause (statement, query, Aliases());
    statement.append (grouping (query));

    switch (form)
    {
        case InnerForm::innerOnly:
            break;

        case InnerForm::count:
            // Caps the total at the number of recent files that can be shown. No order is given,
            // since only the number matters.
            if (query.recentOnly)
                statement.append ("LIMIT " + juce::String (SearchQuery::recentFilesLimit) + " ");
            break;

        case InnerForm::page:
            statement.append (buildOrdering (query, "ft2", walkSortIndex));
            // A negative limit means the whole result; the offset is then ignored too.
            if (query.limit >= 0)
                statement.append (limitClause (query.limit, query.offset));
            break;
    }

    return statement;
}

namespace
{
    BuiltStatement sampleQueryAround (const SearchQuery& query, const BuiltStatement& page)
    {
        // IN keeps no order, so the ordering is repeated outside on ft. The page's limit counts
        // files, not rows: 50 files with three tags each give 150 rows.
        return BuiltStatement ("SELECT ")
            .append (SearchSql::sampleColumnList())
            .append ("FROM file_tags ft LEFT JOIN sample_meta ON ft.file_id = sample_meta.id "
                     "LEFT JOIN files ON ft.file_id = files.id WHERE ft.file_id IN (")
            .append (page)
            .append (") ")
            .append (SearchSql::buildOrdering (query, "ft"))
            // No bound, but a limit all the same: with one the engine sorts
            // the page's rows in its paged temporary tree, where without one
            // it sorts them in one block of half a megabyte and more, which
            // freed raises the heap's thresholds for the whole process.
            .append ("LIMIT -1 ");
    }
}

BuiltStatement SearchSql::buildQuery (const SearchQuery& query, bool countOnly, bool innerOnly)
{
    // When both flags are set, innerOnly wins over countOnly.
    if (innerOnly)
        return buildInnerQuery (query, InnerForm::innerOnly);

    if (countOnly)
        return BuiltStatement ("SELECT COUNT(*) FROM (")
            .append (buildInnerQuery (query, InnerForm::count))
            .append (") ");

    return sampleQueryAround (query, buildInnerQuery (query, InnerForm::page));
}

BuiltStatement SearchSql::buildQueryWalkingSortIndex (const SearchQuery& query)
{
    // Only the inner page walks the index; the outer query sorts just that page's rows, in the
    // same order. For sort columns other than file size and date added this equals the ordinary
    // page query.
    return sampleQueryAround (query, buildInnerQuery (query, InnerForm::page, true));
}

BuiltStatement SearchSql::buildResultFill (const SearchQuery& query)
{
    // The recent files are counted unordered up to their limit, so their
    // counted set need not be the page's: they are never kept.
    jassert (! query.recentOnly);
    // The count form is used, so the number of rows inserted is the count itself. The table has to
    // be empty beforehand, or files of an earlier search would mix with these.
    return BuiltStatement ("INSERT INTO " + juce::String (resultTable) + " ")
        .append (buildInnerQuery (query, InnerForm::count));
}

// Applies no filter of its own: the result table must hold this query's files. Sort and limit may
// differ from those it was filled with, as neither affects which files are in it.
BuiltStatement SearchSql::buildPageFromResult (const SearchQuery& query)
{
    BuiltStatement page ("SELECT DISTINCT ft2.file_id FROM file_tags ft2 ");

    if (sortsOnSampleMeta (query))
        page.append ("LEFT JOIN sample_meta ON ft2.file_id = sample_meta.id ");

    // IN followed by a bare table name is SQLite's short form for selecting from that table, which
    // requires it to have a single column.
    page.append ("WHERE ft2.file_id IN " + juce::String (resultTable) + " ")
        .append (buildOrdering (query, "ft2"));

    if (query.limit >= 0)
        page.append (limitClause (query.limit, query.offset));

    return sampleQueryAround (query, page);
}

// Stands for buildAvailableTagsQuery only when that wouldn't widen the search: with no tags
// chosen, or with all of them required.
BuiltStatement SearchSql::buildAvailableTagsFromResult()
{
    return BuiltStatement ("SELECT DISTINCT(tag_id) FROM file_tags ft WHERE ft.file_id IN " + juce::String (resultTable));
}

// The result already went through any key filter, so this matches buildAvailableKeysQuery only for
// a search without an active one.
BuiltStatement SearchSql::buildAvailableKeysFromResult()
{
    return BuiltStatement ("SELECT DISTINCT IFNULL(sample_meta.key, 0) FROM " + juce::String (resultTable)
                           + " AS result LEFT JOIN sample_meta ON sample_meta.id = result.file_id");
}


namespace
{
    // The distinct keys of sample_meta, one index seek each.
    constexpr const char* distinctKeys =
        "WITH RECURSIVE k(key) AS (SELECT MIN(key) FROM sample_meta UNION ALL "
        "SELECT (SELECT MIN(key) FROM sample_meta WHERE key > k.key) FROM k WHERE k.key IS NOT NULL) ";
}

// Asks once per key whether any file of the result has it, rather than reading the key of every
// file. The recursion steps from key to key: with keys 0, 3 and 7 it gives 0, 3, 7 and then null,
// which ends it and is filtered out. UNION merges a 0 found by both halves.
BuiltStatement SearchSql::buildAvailableKeysByProbingResult()
{
    // A file without a sample_meta row or key counts as key 0, as in the
    // query this stands for.
    return BuiltStatement (juce::String (distinctKeys) + "SELECT k.key FROM k WHERE k.key IS NOT NULL "
                           "AND EXISTS (SELECT 1 FROM sample_meta AS s WHERE s.key = k.key AND s.id IN "
                           + juce::String (resultTable) + ") "
                           "UNION SELECT 0 WHERE EXISTS (SELECT 1 FROM " + juce::String (resultTable)
                           + " AS result LEFT JOIN sample_meta ON sample_meta.id = result.file_id "
                             "WHERE IFNULL(sample_meta.key, 0) = 0)");
}


BuiltStatement SearchSql::buildHiddenStoreSampleCount()
{
    // The files the not-logged-in condition takes out of the library.
    return BuiltStatement ("SELECT COUNT(*) FROM files WHERE status = " + juce::String (notDownloadedStatus)
                           + " AND EXISTS (SELECT 1 FROM file_tags ft2 WHERE ft2.file_id = files.id)");
}

// Probes each key against the conditions directly, with no result table. Only what
// buildWhereClause writes is applied, not favourites, a selection table, match-all grouping or
// duplicate hiding, so it fits only queries without those.
BuiltStatement SearchSql::buildAvailableKeysOfLibrary (const SearchQuery& query)
{
    auto withoutKeys = query;
    // Also needed for the SQL to be valid: a key condition names sample_meta, which the first half
    // knows only as s.
    withoutKeys.keyFilterSuspended = true;

    // The same conditions as the result's own; a file without a sample_meta
    // row or key counts as key 0.
    BuiltStatement where;
    buildWhereClause (where, withoutKeys, Aliases());
    const juce::String conjunction = where.isEmpty() ? "WHERE " : "AND ";

    return BuiltStatement (juce::String (distinctKeys) + "SELECT k.key FROM k WHERE k.key IS NOT NULL "
                           "AND EXISTS (SELECT 1 FROM sample_meta AS s JOIN file_tags ft2 ON ft2.file_id = s.id "
                           "LEFT JOIN files ON ft2.file_id = files.id ")
        .append (where)
        .append (conjunction + "s.key = k.key) "
                 "UNION SELECT 0 WHERE EXISTS (SELECT 1 FROM file_tags ft2 LEFT JOIN files ON ft2.file_id = files.id "
                 "LEFT JOIN sample_meta ON ft2.file_id = sample_meta.id ")
        .append (where)
        .append (conjunction + "IFNULL(sample_meta.key, 0) = 0)");
}

BuiltStatement SearchSql::buildIdQuery (const SearchQuery& query, int firstRow, int lastRow)
{
    // A -1 at either end asks for the whole result.
    const bool hasRange = firstRow != -1 && lastRow != -1;

    // Location alone: the files table answers directly.
    if (! hasRange && query.isLocationOnly() && ! query.hideDuplicates && ! query.recentOnly)
    {
        // There is no file_tags in this statement, so it depends on isLocationOnly admitting only
        // conditions that read the files table. The false sends source and folder to f.
        BuiltStatement statement ("SELECT f.id FROM files f ");
        buildWhereClause (statement, query, { "ft2", "f", false });
        return statement;
    }

    // Otherwise the ids are those of the page query, so a selection holds
    // exactly the rows the table shows.
    auto rows = query;

    if (hasRange)
    {
        rows.offset = firstRow;
        // Both ends are included: rows 10 to 14 give offset 10 and limit 5. A reversed range such
        // as 5 to 3 gives -1, raised to 0 for no rows, because a negative limit would mean all of
        // them.
        rows.limit = juce::jmax (0, lastRow - firstRow + 1);
        return buildInnerQuery (rows, InnerForm::page);
    }

    if (query.recentOnly)
    {
        // The page form is needed for its order: the limit must cut after the latest files, not
        // after an arbitrary set.
        rows.offset = 0;
        rows.limit = SearchQuery::recentFilesLimit;
        return buildInnerQuery (rows, InnerForm::page);
    }

    return buildInnerQuery (rows, InnerForm::innerOnly);
}

BuiltStatement SearchSql::buildAvailableTagsQuery (const SearchQuery& query)
{
    auto widened = query;

    // When any tag suffices, choosing another adds files, so the tags offered come from the search
    // without its tag filter. When all are required, only tags found on the files already matching
    // can still give a result.
    if (! query.matchAllTags)
        widened.tags.clear();

    return BuiltStatement ("SELECT DISTINCT(tag_id) FROM file_tags ft WHERE ft.file_id IN (")
        .append (buildInnerQuery (widened, InnerForm::innerOnly))
        .append (")");
}

BuiltStatement SearchSql::buildAvailableKeysQuery (const SearchQuery& query)
{
    auto withoutKeys = query;
    // Without this, choosing one key would leave only that key on offer.
    withoutKeys.keyFilterSuspended = true;

    return BuiltStatement ("SELECT DISTINCT IFNULL(sample_meta.key, 0) FROM (")
        .append (buildInnerQuery (withoutKeys, InnerForm::innerOnly))
        .append (") AS result LEFT JOIN sample_meta ON sample_meta.id = result.file_id");
}

} // namespace vexa
