/*
 * Runs the statements SearchSql builds against a generated library in a temporary database, and
 * compares what they return with the library's own expectedIds. A test fills a SearchQuery, often
 * from the shared list of cases, builds and binds a statement, and steps it on the read-only
 * connection, with helpers that reduce the rows to file ids or a count. Shortcuts such as walking
 * a sort index, keeping a result in a table or counting by subtraction are held to the same
 * answers. SetUp must fill the database first, and some tests pick cases by position, so the order
 * of that list matters.
 */
#include "database/LocalDataService.h"
#include "database/SearchPageRows.h"
#include "database/SearchSql.h"
#include "database/SearchPlan.h"
#include "state/TagNode.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "platform/MainLog.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <thread>

namespace vexa
{
namespace
{
    // Large enough that an unfiltered search needs three pages of the default size: 1000, 1000 and
    // 600 files.
    constexpr int librarySize = 2600;
    const juce::String selectionTable { "temp_0123456789abcdef0123456789abcdef" };

    std::shared_ptr<TagNode> tag (int id) { return std::make_shared<TagNode> ("t" + juce::String (id), id, nullptr); }

    // The node's id stays -1, so a query has to go by the number set here and not by the id.
    std::shared_ptr<TagNode> key (int number)
    {
        auto node = std::make_shared<TagNode> ("k" + juce::String (number), -1, nullptr, TagNode::keyTag);
        node->setKey (number);
        return node;
    }

    std::shared_ptr<TagNode> word (const juce::String& text)
    {
        return std::make_shared<TagNode> (text, -1, nullptr, TagNode::textTag);
    }

    // The search's SQL run the way the search service runs it, on a read-only
    // connection of its own.
    struct SearchResultsTest : ::testing::Test
    {
        // Members are built in this order and destroyed in reverse: the folder must exist before
        // the database path and the library that use it, and the reader is closed before the
        // folder goes.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<LocalDataService> writer;
        test::GeneratedLibrary library { folder.get(), librarySize };
        std::unique_ptr<SQLite::Database> reader;

        // The order matters: the writer creates the database, the library fills it through a
        // direct connection, and only then is the read-only connection opened on a finished file.
        // A failed open ends the test here, before the helpers can use a null reader.
        void SetUp() override
        {
            ASSERT_TRUE (writer->open (databaseFile, true));
            auto db = test::openDirectly (databaseFile);
            library.writeTo (db);
            reader = std::make_unique<SQLite::Database> (test::openDirectly (databaseFile, SQLite::OPEN_READONLY));
        }

        // Returns -1 when the statement gives no row, a value that can't equal an expected size,
        // so a missing count fails instead of passing as an empty result.
        int count (const SearchQuery& query)
        {
            const auto built = SearchSql::buildQuery (query, true, false);
            SQLite::Statement statement (*reader, built.getText().toStdString());
            built.bindTo (statement);
            return statement.executeStep() ? statement.getColumn (0).getInt() : -1;
        }

        // The files of one page, in the order the sample query returns them.
        std::vector<int> page (const SearchQuery& query, bool walkSortIndex = false)
        {
            // Both builders have to put the file id in the same column, since the loop below reads
            // either result the same way.
            const auto built = walkSortIndex ? SearchSql::buildQueryWalkingSortIndex (query)
                                             : SearchSql::buildQuery (query, false, false);
            SQLite::Statement statement (*reader, built.getText().toStdString());
            built.bindTo (statement);

            std::vector<int> ids;
            while (statement.executeStep())
            {
                const int id = statement.getColumn (SearchSql::fileId).getInt();
                // A file comes back on several rows in a run, one for each tag row. Only
                // neighbours are merged, so a file whose rows are split by another stays visible
                // as an error: 4, 4, 9, 4 becomes 4, 9, 4.
                if (ids.empty() || ids.back() != id)
                    ids.push_back (id);
            }
            return ids;
        }

        // Takes the query by value because it overwrites limit and offset; the caller's query can
        // be used again with another page size.
        std::vector<int> pageThrough (SearchQuery query, int pageSize = 1000, bool walkSortIndex = false)
        {
            std::vector<int> all;
            query.limit = query.recentOnly ? SearchQuery::recentFilesLimit : pageSize;

            for (query.offset = 0;; query.offset += pageSize)
            {
                const auto rows = page (query, walkSortIndex);
                all.insert (all.end(), rows.begin(), rows.end());

                // A page with fewer files than asked for is the last one. This compares files, so
                // the query's limit has to count files and not tag rows. When the total is an
                // exact multiple of the page size, one more, empty page is read before the loop
                // ends. Recent files are a single page with a limit of their own.
                if ((int) rows.size() < pageSize || query.recentOnly)
                    return all;
            }
        }

        // Reads column 0 of each row, so it serves for single counts too; callers then take at
        // (0), which throws if there was no row.
        std::vector<int> ids (const BuiltStatement& built)
        {
            SQLite::Statement statement (*reader, built.getText().toStdString());
            built.bindTo (statement);
            std::vector<int> result;
            while (statement.executeStep())
                result.push_back (statement.getColumn (0).getInt());
            return result;
        }
    };

    // The setter changes a default query, so a case states only what differs from an unfiltered
    // search; the name labels its failures.
    struct Case
    {
        const char* name;
        std::function<void (SearchQuery&)> set;
    };

    // Tests refer to positions 0, 1, 6, 8, 15, 17 and 18 of this list, so new cases belong at the
    // end.
    const std::vector<Case>& cases()
    {
        // Underscore and percent are wildcards of SQL's LIKE, so those cases pin down how typed
        // ones are treated. The tag listed twice catches a query that compares a file's number of
        // matching tags with the length of the list: the file has one match, the list two entries.
        static const std::vector<Case> all {
            { "everything", [] (SearchQuery&) {} },
            { "text", [] (SearchQuery& q) { q.text = "kick"; } },
            { "an underscore, typed", [] (SearchQuery& q) { q.text = "s_L"; } },
            { "percent sign", [] (SearchQuery& q) { q.text = "50%"; } },
            { "non-ASCII text", [] (SearchQuery& q) { q.text = juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc")); } },
            { "typed words", [] (SearchQuery& q) { q.textTags = { word ("kick"), word ("wav") }; q.text = "kick"; } },
            { "any tag", [] (SearchQuery& q) { q.tags = { tag (3), tag (7) }; } },
            { "untagged", [] (SearchQuery& q) { q.tags = { tag (0) }; } },
            { "all of three tags", [] (SearchQuery& q) { q.tags = { tag (2), tag (3), tag (4) }; q.matchAllTags = true; } },
            { "all of one tag listed twice", [] (SearchQuery& q) { auto t = tag (5); q.tags = { t, t }; q.matchAllTags = true; } },
            { "keys", [] (SearchQuery& q) { q.keyTags = { key (5), key (10), key (0) }; } },
            { "loops", [] (SearchQuery& q) { q.loopMode = SearchQuery::loopsOnly; } },
            { "one-shots", [] (SearchQuery& q) { q.loopMode = SearchQuery::oneShotsOnly; } },
            { "favourites", [] (SearchQuery& q) { q.favouritesOnly = true; } },
            { "recent", [] (SearchQuery& q) { q.recentOnly = true; q.text = "ignored"; q.sortColumn = SearchQuery::sortByLength; } },
            { "hide duplicates", [] (SearchQuery& q) { q.hideDuplicates = true; } },
            { "hide duplicates, all of two tags", [] (SearchQuery& q) { q.hideDuplicates = true; q.matchAllTags = true; q.tags = { tag (2), tag (6) }; } },
            { "folder", [] (SearchQuery& q) { q.locationFiltered = true; q.sourceIds = { 1 }; q.folderIds = "2,3"; } },
            { "store pack", [] (SearchQuery& q) { q.locationFiltered = true; q.packFiltered = true; q.sourceIds = { 3 }; } },
            { "logged out", [] (SearchQuery& q) { q.notLoggedIn = true; q.notDownloadedOnly = true; } },
            { "not downloaded", [] (SearchQuery& q) { q.notDownloadedOnly = true; } },
            { "everything together", [] (SearchQuery& q)
              {
                  // Several filters at once show conditions that work alone but are joined or
                  // bound in the wrong order.
                  q.text = "a"; q.tags = { tag (2), tag (3) }; q.keyTags = { key (5), key (15), key (25) };
                  q.loopMode = SearchQuery::oneShotsOnly; q.locationFiltered = true; q.sourceIds = { 1, 2 }; q.notLoggedIn = true;
              } },
            { "logged out only", [] (SearchQuery& q) { q.notLoggedIn = true; } },
            { "all of three tags, logged out", [] (SearchQuery& q) { q.tags = { tag (2), tag (3), tag (4) }; q.matchAllTags = true; q.notLoggedIn = true; } },
            { "all of two tags, not downloaded", [] (SearchQuery& q) { q.tags = { tag (3), tag (6) }; q.matchAllTags = true; q.notDownloadedOnly = true; } },
        };
        return all;
    }

    const int sortColumns[] = { SearchQuery::sortByName, SearchQuery::sortByKey, SearchQuery::sortByTypeAndTempo,
                                SearchQuery::sortByLength, SearchQuery::sortByFileSize, SearchQuery::sortByDateAdded, 0 };
}

// The count and the pages come from different statements, so both are held to the same expected
// list; comparing vectors checks the order as well as the files.
TEST_F (SearchResultsTest, EveryCaseCountsExactlyTheRowsPagedThroughInDisplayOrder)
{
    for (const auto& c : cases())
    {
        SearchQuery query;
        c.set (query);
        const auto expected = library.expectedIds (query);

        EXPECT_EQ (count (query), (int) expected.size()) << c.name;
        EXPECT_EQ (pageThrough (query), expected) << c.name;
    }
}

// Pages are separate statements, so files with equal sort values need a fixed order among
// themselves, or one could appear on two pages and another on none. Pages of 97 cut the full
// library into 27 pieces, which puts many borders inside such runs; pages of 1000 must give the
// same list.
TEST_F (SearchResultsTest, EverySortOrderPagesStablyInBothDirections)
{
    for (const auto column : sortColumns)
    {
        for (const bool ascending : { true, false })
        {
            for (const auto& c : { cases()[0], cases()[15], cases()[17] })
            {
                SearchQuery query;
                c.set (query);
                query.sortColumn = column;
                query.ascending = ascending;

                const auto expected = library.expectedIds (query);
                const auto label = juce::String (c.name) + ", column " + juce::String (column) + (ascending ? " up" : " down");

                EXPECT_EQ (pageThrough (query, 97), expected) << label;
                EXPECT_EQ (pageThrough (query, 1000), expected) << label;
            }
        }
    }
}

// The walking statement is run here for all cases and at all offsets, beyond what SearchPlan would
// choose it for, so its rows must be right whatever the plan decides. The checks after the loops
// cover the plan's choice itself.
TEST_F (SearchResultsTest, APageThatWalksTheSortIndexShowsTheSameRowsInTheSameOrder)
{
    for (const auto column : { SearchQuery::sortByFileSize, SearchQuery::sortByDateAdded })
    {
        for (const bool ascending : { true, false })
        {
            for (const auto& c : cases())
            {
                SearchQuery query;
                c.set (query);
                query.sortColumn = column;
                query.ascending = ascending;

                const auto label = juce::String (c.name) + ", column " + juce::String (column) + (ascending ? " up" : " down");
                EXPECT_EQ (pageThrough (query, 300, true), library.expectedIds (query)) << label;
            }
        }
    }

    SearchQuery query;
    query.sortColumn = SearchQuery::sortByDateAdded;
    // For a first page of 1000 files the border lies at a count of 4000, four times the limit; one
    // less is refused, and so is the second page at the same count.
    query.limit = 1000;
    EXPECT_TRUE (SearchPlan::pageCanWalkSortIndex (query, 4000));
    EXPECT_FALSE (SearchPlan::pageCanWalkSortIndex (query, 3999));
    query.offset = 1000;
    EXPECT_FALSE (SearchPlan::pageCanWalkSortIndex (query, 4000));
    // Back to the first page, so that the sort column alone can be the reason for the refusal,
    // even at a count of 100000.
    query.offset = 0;
    query.sortColumn = SearchQuery::sortByTypeAndTempo;
    EXPECT_FALSE (SearchPlan::pageCanWalkSortIndex (query, 100000));
    // File size is a column the loops above walk, which leaves recentOnly as the reason for this
    // refusal.
    query.sortColumn = SearchQuery::sortByFileSize;
    query.recentOnly = true;
    EXPECT_FALSE (SearchPlan::pageCanWalkSortIndex (query, 100000));
}

TEST_F (SearchResultsTest, AKeptResultGivesTheSameCountPagesTagsAndKeys)
{
    // The connection is read-only, so this works only because the table isn't in the library's
    // file; SQLite lets such a connection write to temporary tables of its own.
    reader->exec (SearchSql::createResultTable);

    for (const auto& c : cases())
    {
        SearchQuery query;
        c.set (query);
        query.sortColumn = SearchQuery::sortByTypeAndTempo;

        // Cases the plan won't keep are passed over, so this test says nothing about them.
        if (! SearchPlan::canKeepResult (query))
            continue;

        // The table is shared by all cases; without this the files of the previous case would show
        // up in the pages of this one.
        reader->exec (SearchSql::emptyResultTable);
        const auto fill = SearchSql::buildResultFill (query);
        SQLite::Statement insert (*reader, fill.getText().toStdString());
        fill.bindTo (insert);
        // exec returns the number of rows inserted, which equals the number of files only if the
        // fill writes each file once.
        const int kept = insert.exec();

        const auto expected = library.expectedIds (query);
        EXPECT_EQ (kept, (int) expected.size()) << c.name;

        std::vector<int> paged;
        // The + 1 makes an empty result read one page too, and a result that ends on a page border
        // read the empty page after it: 1400 kept files are read at offsets 0, 700 and 1400.
        for (query.offset = 0; query.offset < kept + 1; query.offset += 700)
        {
            query.limit = 700;
            // Nothing is bound to this statement before it is stepped, so it has to carry its
            // limit and offset in its own text.
            const auto built = SearchSql::buildPageFromResult (query);
            SQLite::Statement statement (*reader, built.getText().toStdString());
            while (statement.executeStep())
                if (paged.empty() || paged.back() != statement.getColumn (1).getInt())
                    paged.push_back (statement.getColumn (1).getInt());
        }
        EXPECT_EQ (paged, expected) << c.name;

        // The statements for keys and tags are compared by what they contain; order and repeats
        // are left open here.
        auto asSet = [] (std::vector<int> v) { return std::set<int> (v.begin(), v.end()); };
        // Available keys are those of the search without its key filter, and available tags those
        // without its tag filter. A result kept with such a filter may lack some of them, so the
        // plan is asked first for each.
        if (SearchPlan::keptResultServesKeys (query))
        {
            // The query's offset is past the last kept row by now, so this also needs the
            // available keys to ignore paging.
            const auto keys = asSet (ids (SearchSql::buildAvailableKeysQuery (query)));
            EXPECT_EQ (asSet (ids (SearchSql::buildAvailableKeysFromResult())), keys) << c.name;
            EXPECT_EQ (asSet (ids (SearchSql::buildAvailableKeysByProbingResult())), keys) << c.name;
        }

        if (SearchPlan::keptResultServesTags (query))
        {
            EXPECT_EQ (asSet (ids (SearchSql::buildAvailableTagsFromResult())),
                       asSet (ids (SearchSql::buildAvailableTagsQuery (query)))) << c.name;
        }
    }

    // Key 0 stands for a file without a key or without analysis, and only then.
    auto keysOfKeptFiles = [this] (std::initializer_list<int> fileIds)
    {
        // Fills the table by hand, so the keys can be checked for chosen files without a search in
        // between. Both ways of finding them have to agree before one is returned.
        reader->exec (SearchSql::emptyResultTable);
        for (auto id : fileIds)
            reader->exec ("INSERT INTO " + std::string (SearchSql::resultTable) + " VALUES (" + std::to_string (id) + ")");

        const auto probed = ids (SearchSql::buildAvailableKeysByProbingResult());
        const auto read = ids (SearchSql::buildAvailableKeysFromResult());
        EXPECT_EQ (std::set<int> (probed.begin(), probed.end()), std::set<int> (read.begin(), read.end()));
        return std::set<int> (probed.begin(), probed.end());
    };

    // Ids start at 1 and the vector at 0: files 2, 3 and 18 are entries 1, 2 and 17. The
    // expectations below rest on the first two being analysed and the last not.
    ASSERT_TRUE (library.files[1].hasMeta && library.files[2].hasMeta && ! library.files[17].hasMeta);
    EXPECT_EQ (keysOfKeptFiles ({ 2, 3 }), (std::set<int> { library.files[1].key, library.files[2].key }));
    // File 18 has no analysis and adds key 0 beside the key of file 2.
    EXPECT_EQ (keysOfKeptFiles ({ 2, 18 }), (std::set<int> { 0, library.files[1].key }));
    // An empty result has no keys at all, not even 0.
    EXPECT_EQ (keysOfKeptFiles ({}), std::set<int>());
}

// When a search does nothing but hide store samples, its count can be had by subtraction and its
// keys by probing the library. Both are compared with the ordinary statements for the cases the
// plan lets through.
TEST_F (SearchResultsTest, AResultThatOnlyHidesStoreSamplesIsCountedAndItsKeysProbedWithoutListingIt)
{
    // Counts files by their rows in file_tags, so it matches the search's count only while each
    // file has at least one row there.
    const auto librarySampleCount = ids (BuiltStatement ("SELECT COUNT(DISTINCT file_id) from file_tags;")).at (0);
    const auto hidden = ids (SearchSql::buildHiddenStoreSampleCount()).at (0);
    // With nothing hidden, the subtraction below would hold even if logging out had no effect.
    ASSERT_GT (hidden, 0);

    int broadCases = 0;
    for (const auto& c : cases())
    {
        SearchQuery query;
        c.set (query);

        if (SearchPlan::onlyHidesStoreSamples (query, false))
        {
            ++broadCases;
            // Only a logged-out search hides anything: with 2600 files and 400 of them hidden, it
            // must count 2200, and otherwise 2600.
            EXPECT_EQ (librarySampleCount - (query.notLoggedIn ? hidden : 0), count (query)) << c.name;
        }

        if (SearchPlan::onlyHidesStoreSamples (query, true))
        {
            const auto probed = ids (SearchSql::buildAvailableKeysOfLibrary (query));
            const auto listed = ids (SearchSql::buildAvailableKeysQuery (query));
            EXPECT_EQ (std::set<int> (probed.begin(), probed.end()), std::set<int> (listed.begin(), listed.end())) << c.name;
            // The probe must also give each key once; a repeated key would make the list longer
            // than its set.
            EXPECT_EQ (std::set<int> (probed.begin(), probed.end()).size(), probed.size()) << c.name;
        }
    }
    // Guards against a plan that turns cases away, which would skip the checks above and let the
    // test pass without testing. A new case that only hides store samples changes this number.
    EXPECT_EQ (broadCases, 3);

    SearchQuery notDownloaded;
    notDownloaded.notDownloadedOnly = true;
    EXPECT_FALSE (SearchPlan::onlyHidesStoreSamples (notDownloaded, true));
    SearchQuery keys;
    // The second argument tells whether the question is about keys. A key filter changes the
    // count, so it rules out the subtraction, but the available keys ignore it, so the probe still
    // applies.
    keys.notLoggedIn = true;
    keys.keyTags = { key (3) };
    EXPECT_FALSE (SearchPlan::onlyHidesStoreSamples (keys, false));
    EXPECT_TRUE (SearchPlan::onlyHidesStoreSamples (keys, true));
}

TEST_F (SearchResultsTest, FilesWithoutAHashAreNeverTakenForDuplicates)
{
    SearchQuery query;
    query.hideDuplicates = true;
    const auto shown = pageThrough (query);

    int unhashed = 0;
    std::set<juce::String> hashes;
    for (const auto& f : library.files)
    {
        if (f.hash.isEmpty())
            ++unhashed;
        else
            hashes.insert (f.hash);
    }

    // Each distinct hash is shown once and each file without a hash by itself: hashes a, a, b and
    // two empty ones make 2 + 2 = 4 files.
    EXPECT_EQ ((int) shown.size(), unhashed + (int) hashes.size());
    EXPECT_EQ (count (query), (int) shown.size());
}

TEST_F (SearchResultsTest, ALargeSelectionInItsTableGivesTheSameRowsAsTheSameIdsListed)
{
    std::set<int> selection;
    // Every third id from 1 to 2599, which makes 867.
    for (int id = 1; id <= librarySize; id += 3)
        selection.insert (id);
    ASSERT_GE (selection.size(), 250u);
    // The writer fills the table and the reader, another connection, queries it, so the rows have
    // to be committed to the database file, whatever the table's name suggests.
    ASSERT_TRUE (writer->selectionTables().writeIds (selectionTable, FileIdSet (selection)));

    for (const auto& c : { cases()[0], cases()[1], cases()[8], cases()[15] })
    {
        SearchQuery listed;
        c.set (listed);
        listed.multiSelectionOnly = true;
        listed.selectedIds = selection;

        // The ids are cleared from the copy, so the table is the only place its selection can come
        // from.
        auto inTable = listed;
        inTable.selectedIds.clear();
        inTable.tempTableName = selectionTable;

        const auto expected = library.expectedIds (listed, selection);
        EXPECT_EQ (pageThrough (listed), expected) << c.name;
        EXPECT_EQ (pageThrough (inTable), expected) << c.name;
        EXPECT_EQ (count (inTable), (int) expected.size()) << c.name;
        EXPECT_EQ (count (listed), (int) expected.size()) << c.name;
    }
}

TEST_F (SearchResultsTest, TheIdsOfARowRangeAreTheRowsThatRangeShows)
{
    for (const auto& c : { cases()[0], cases()[6], cases()[15], cases()[17], cases()[18] })
    {
        SearchQuery query;
        c.set (query);
        query.sortColumn = SearchQuery::sortByTypeAndTempo;
        const auto expected = library.expectedIds (query);

        // Both ends are row numbers counted from 0 and included, so this asks for 1200 files, in
        // display order.
        auto range = ids (SearchSql::buildIdQuery (query, 10, 1209));
        // A range of -1 to -1 means all files. Their order isn't compared, hence the sorting on
        // both sides.
        auto all = ids (SearchSql::buildIdQuery (query, -1, -1));
        std::sort (all.begin(), all.end());

        // The inclusive end 1209 becomes the exclusive 1210, cut to the size of the result. The
        // start is cut to that end: with 5 files both are 5, and the expected range is empty
        // instead of reading past the vector.
        const auto end = std::min ((size_t) 1210, expected.size());
        EXPECT_EQ (range, std::vector<int> (expected.begin() + std::min ((size_t) 10, end), expected.begin() + end)) << c.name;

        auto sortedExpected = expected;
        std::sort (sortedExpected.begin(), sortedExpected.end());
        EXPECT_EQ (all, sortedExpected) << c.name;
    }
}

TEST_F (SearchResultsTest, AnyTextIsBoundAndNeverAnSqlError)
{
    // The two repeated texts have 10,000 characters each, but the second takes four bytes for
    // each, 40,000 in all, so a limit counted in characters differs from one in bytes. The last
    // literal is split because the letter e after the escape would be read as another hex digit.
    const juce::String texts[] = {
        "\"quoted\" 'single'", "100%", "_", "back\\slash", "'; DROP TABLE files; --", "SELECT * FROM files WHERE 1=1",
        juce::String::repeatedString ("kick ", 2000),
        juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81")), 10000),
        juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe5\xa4\xaa\xe9\xbc\x93")),
    };

    for (const auto& typed : texts)
    {
        SearchQuery query;
        query.text = SearchQuery::cleanText (typed);
        // The typed word differs from the text by one letter, so the statement has two separate
        // values to bind.
        query.textTags = { word (query.text + "x") };

        EXPECT_NO_THROW (count (query)) << typed.substring (0, 40);
        EXPECT_NO_THROW (pageThrough (query)) << typed.substring (0, 40);
        EXPECT_NO_THROW (ids (SearchSql::buildAvailableTagsQuery (query))) << typed.substring (0, 40);
    }

    // The table is still there with all its rows, so none of the texts ran as a statement.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), juce::String (librarySize).toStdString());
}

// What is offered for tags must not shrink to the tags already chosen, and the same goes for keys:
// each list drops its own filter and keeps the others. The expectations are built by clearing that
// filter and collecting from the files left.
TEST_F (SearchResultsTest, TheAvailableTagsAndKeysAreThoseOfTheResult)
{
    SearchQuery query;
    query.text = "hat";
    query.tags = { tag (4) };
    query.keyTags = { key (1), key (4) };

    std::set<int> expectedTags, expectedKeys;
    auto widened = query;
    widened.tags.clear();
    for (auto id : library.expectedIds (widened))
        for (auto t : test::GeneratedLibrary::tagRowsOf (library.files[(size_t) id - 1]))
            expectedTags.insert (t);

    auto withoutKeys = query;
    withoutKeys.keyTags.clear();
    for (auto id : library.expectedIds (withoutKeys))
    {
        const auto& f = library.files[(size_t) id - 1];
        // A file without analysis counts as key 0, whatever its key field holds.
        expectedKeys.insert (f.hasMeta ? f.key : 0);
    }

    auto tagIds = ids (SearchSql::buildAvailableTagsQuery (query));
    auto keys = ids (SearchSql::buildAvailableKeysQuery (query));

    EXPECT_EQ (std::set<int> (tagIds.begin(), tagIds.end()), expectedTags);
    EXPECT_EQ (std::set<int> (keys.begin(), keys.end()), expectedKeys);
    // With one key or none, the comparison above would show little about dropping the key filter.
    EXPECT_GT (expectedKeys.size(), 1u);
}

// Rows are read by column number, so two columns swapped in the SELECT would be read as each other
// without an error. Checking the name at each number ties the constants to the statement; a new
// column has to be added to the list by hand.
TEST_F (SearchResultsTest, ResultColumnsAreReadUnderTheNamesTheQuerySelects)
{
    const std::pair<int, const char*> sampleColumns[] = {
        { SearchSql::fileId, "file_id" }, { SearchSql::tagId, "tag_id" }, { SearchSql::filePath, "file_path" },
        { SearchSql::fileName, "file_name" }, { SearchSql::sourceId, "source_id" }, { SearchSql::length, "length" },
        { SearchSql::loop, "loop" }, { SearchSql::fileSize, "filesize" }, { SearchSql::dateAdded, "date_added" },
        { SearchSql::tempo, "tempo" }, { SearchSql::key, "key" }, { SearchSql::useFilters, "use_filters" },
        { SearchSql::lowPassCutoff, "lowpass_cutoff" }, { SearchSql::lowPassResonance, "lowpass_resonance" },
        { SearchSql::lowPassSlope, "lowpass_slope" }, { SearchSql::highPassCutoff, "highpass_cutoff" },
        { SearchSql::highPassResonance, "highpass_resonance" }, { SearchSql::highPassSlope, "highpass_slope" },
        { SearchSql::fadeIn, "fade_in" }, { SearchSql::fadeOut, "fade_out" }, { SearchSql::gain, "gain" },
        { SearchSql::hash, "hash" }, { SearchSql::peakLevel, "peak_level" }, { SearchSql::downloadUrl, "download_url" },
        { SearchSql::previewUrl, "preview_url" }, { SearchSql::status, "status" },
    };

    SearchQuery query;
    query.limit = 1;
    const auto page = SearchSql::buildQuery (query, false, false);
    // Column names are known once a statement is prepared, so it is neither bound nor stepped.
    SQLite::Statement pageStatement (*reader, page.getText().toStdString());
    ASSERT_EQ (pageStatement.getColumnCount(), (int) SearchSql::numSampleColumns);

    for (const auto& [index, name] : sampleColumns)
        EXPECT_STREQ (pageStatement.getColumnName (index), name) << index;

    const std::pair<int, const char*> itemColumns[] = {
        { SearchSql::itemFileId, "file_id" }, { SearchSql::itemTagId, "tag_id" }, { SearchSql::itemFilePath, "file_path" },
        { SearchSql::itemFileName, "file_name" }, { SearchSql::itemSourceId, "source_id" }, { SearchSql::itemLength, "length" },
        { SearchSql::itemLoop, "loop" }, { SearchSql::itemFileSize, "filesize" }, { SearchSql::itemDateAdded, "date_added" },
        { SearchSql::itemTempo, "tempo" }, { SearchSql::itemKey, "key" }, { SearchSql::itemDownloadUrl, "download_url" },
        { SearchSql::itemPreviewUrl, "preview_url" }, { SearchSql::itemStatus, "status" },
    };

    const auto item = SearchSql::buildItemQuery (1);
    SQLite::Statement itemStatement (*reader, item.getText().toStdString());
    ASSERT_EQ (itemStatement.getColumnCount(), (int) SearchSql::numItemColumns);

    for (const auto& [index, name] : itemColumns)
        EXPECT_STREQ (itemStatement.getColumnName (index), name) << index;
}

namespace
{
    // Whether the heap gives a block of this size pages of its own. The heap
    // starts doing so at 128 KiB, and each such block freed raises that
    // threshold to its size, and with it the free memory every thread's arena
    // keeps resident: so the probe itself sets the threshold to its size. The
    // heap decides only when its free memory can't serve the block, so blocks
    // are taken until one is mapped or makes the heap grow.
    bool heapMapsABlockOf (size_t bytes)
    {
        // Blocks are held until the end: one freed at once would go back to the free memory and
        // serve the next request, and the loop would never use that memory up.
        std::vector<void*> taken;
        bool mapped = false;

        for (int i = 0; i < 100000; ++i)
        {
            const auto before = mallinfo2();
            taken.push_back (malloc (bytes));
            const auto after = mallinfo2();

            // hblkhd counts the bytes in blocks with a mapping of their own, arena those the heap
            // got in other ways. Growth in the first means the size is at or above the threshold,
            // growth in the second that it is below.
            if (after.hblkhd > before.hblkhd)
            {
                mapped = true;
                break;
            }
            if (after.arena > before.arena)
                break;
        }

        // Freeing a mapped block raises the threshold to about its size, so a probe can't be
        // repeated with the same size; the later one has to be larger.
        for (auto* block : taken)
            free (block);
        return mapped;
    }
}

TEST_F (SearchResultsTest, PagesOfAThousandFilesAreReadWithoutRaisingTheHeapsThresholds)
{
    // The threshold is the process's: in a run of the whole binary an earlier
    // test may have raised it already, and then nothing here can be measured.
    if (! heapMapsABlockOf (132 * 1024))
        GTEST_SKIP() << "an earlier test in this process raised the heap's threshold; run this test alone";

    // On a thread of their own, as the answer thread reads them: its arena
    // has little free memory to serve large blocks from.
    std::thread ([this]
                 {
                     // The thread is joined before the test goes on, so the reader is used by one
                     // thread at a time and the last probe measures a heap at rest.
                     const std::pair<int, bool> orders[] = { { SearchQuery::sortByName, true }, { SearchQuery::sortByName, false },
                                                             { SearchQuery::sortByLength, true }, { SearchQuery::sortByKey, false } };
                     for (const auto& [column, ascending] : orders)
                     {
                         SearchQuery query;
                         query.sortColumn = column;
                         query.ascending = ascending;
                         query.limit = 1000;
                         const auto built = SearchSql::buildQuery (query, false, false);
                         SQLite::Statement statement (*reader, built.getText().toStdString());
                         built.bindTo (statement);

                         // The size is a number of files, though the statement gives a row for
                         // each of their tags.
                         EXPECT_EQ (SearchPageRows::fromStatement (statement).size(), 1000u) << column;
                     }
                 })
        .join();

    // Between the probe's 132 KiB and a thousand rows' block, or the engine's
    // sort block for their tag rows.
    static_assert (1000 * sizeof (SearchPageRow) > 200 * 1024);
    // The first probe left the threshold near 132 KiB, so a block of 200 KiB is still mapped
    // unless the reading freed a larger mapped one. The rows of one page in a single block would
    // be larger, and freeing it would make this fail.
    EXPECT_TRUE (heapMapsABlockOf (200 * 1024));
}

} // namespace vexa
