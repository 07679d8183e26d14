/*
 * Exercises a list model that stands for a search result of up to 100000 rows but keeps only one
 * window of them loaded. The tests play the part of a search page: they set or centre the window,
 * clear it, then hand over items by their index within the window. Rows outside the window get
 * placeholders, and items are cached by file id. The fixtures keep file id equal to row + 1, so a
 * row and an id can be worked out from each other. Other tests cover random picks, pruning,
 * analysis results and changes of the shared favourites, which arrive through the message loop.
 */
#include "state/PreviewsFolder.h"
#include "state/SampleListModel.h"
#include "support/ChangeCounter.h"
#include "support/LibraryFixture.h"
#include "support/ListServices.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <set>

namespace vexa
{

namespace
{
    constexpr int sourceId = 1;
    constexpr int resultSize = 100000;

    struct SampleListModelTest : ::testing::Test
    {
        // The source must be registered before any item is made, since makeItemForRow throws for a
        // source id it cannot find.
        SampleListModelTest() { library.add (sourceId, folder / "Library"); }

        // Fills rows start..start+count-1 the way a search page does, with file
        // id row + 1.
        void fillWindow (int start, int count)
        {
            // The index given to makeItemForRow counts from the window's start, so the window has
            // to move first. A range inside the current window leaves it where it is, and the rows
            // then match only if both start at the same row.
            list.setWindow (start, count);
            list.clearWindow();

            for (int i = 0; i < count; ++i)
                list.makeItemForRow (i, start + i + 1, "Kicks", "kick" + juce::String (start + i) + ".wav", sourceId,
                                     1000, 0, {}, {});
        }

        // Members are destroyed in reverse order, so the list goes before the services it was
        // built from, and the folder goes last.
        test::TempFolder folder;
        test::ScopedEmptyLibrary library;
        test::ListServices listServices;
        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
    };

    // Compares each pick with the span - 1 picks after it. With a span of 3, the picks 4, 7, 4
    // fail because the first and third meet in one stretch, while 4, 7, 9, 4 pass.
    bool consecutivePicksAreDistinct (const std::vector<int>& picks, size_t span)
    {
        for (size_t i = 0; i < picks.size(); ++i)
            for (size_t j = i + 1; j < std::min (picks.size(), i + span); ++j)
                if (picks[i] == picks[j])
                    return false;

        return true;
    }
}

// Visits rows far apart in a real SQLite result and follows each from placeholder to loaded item.
// The caller's pointer must stay valid across the load, because a view may already hold the
// placeholder.
TEST_F (SampleListModelTest, ServesAnyRowOfAHundredThousandRowResultThroughWindowsAndPlaceholders)
{
    const auto dbFile = folder / "result.db3";
    SQLite::Database db (dbFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec ("CREATE TABLE files (id INTEGER PRIMARY KEY, path TEXT, name TEXT, source_id INTEGER, filesize INTEGER)");
    {
        // One transaction around all inserts spares SQLite a commit for each of the 100000 rows.
        SQLite::Transaction transaction (db);
        SQLite::Statement insert (db, "INSERT INTO files VALUES (?, 'Loops', ?, ?, ?)");

        for (int id = 1; id <= resultSize; ++id)
        {
            // SQLite refuses new bindings on a statement that has been stepped, so the reset comes
            // before the binds.
            insert.reset();
            insert.bind (1, id);
            insert.bind (2, "loop" + std::to_string (id) + ".wav");
            insert.bind (3, sourceId);
            insert.bind (4, id * 10);
            insert.exec();
        }

        transaction.commit();
    }

    // Ordering by id makes the offset equal to the row: offset 1000 returns id 1001 first. Without
    // the order SQLite could return the rows in another sequence.
    SQLite::Statement page (db, "SELECT id, path, name, source_id, filesize FROM files ORDER BY id LIMIT ? OFFSET ?");
    const auto previewLinkOf = [] (int id) { return "https://store.example/p/" + juce::String (id) + ".ogg"; };
    const auto loadWindow = [&]
    {
        const auto [start, size] = list.getWindowRange();
        list.clearWindow();
        page.reset();
        page.bind (1, size);
        page.bind (2, start);

        for (int index = 0; page.executeStep(); ++index)
            list.makeItemForRow (index, page.getColumn (0).getInt(), page.getColumn (1).getString(),
                                 page.getColumn (2).getString(), page.getColumn (3).getInt(),
                                 page.getColumn (4).getInt64(), 0, {}, previewLinkOf (page.getColumn (0).getInt()));

        // Left until the rows are made, because makeItemForRow turns a row's placeholder into its
        // item, which is checked by pointer below.
        list.clearPlaceholders();
    };

    SQLite::Statement count (db, "SELECT count(*) FROM files");
    ASSERT_TRUE (count.executeStep());
    list.setTotalSize (count.getColumn (0).getInt());
    loadWindow();

    // Covers the first row, rows close together, a jump into the middle, the very last row, and a
    // return to the top after the window has moved away.
    for (const auto row : { 0, 999, 1000, 54321, 99999, 12 })
    {
        auto item = list.getItem (row);

        // Rows already in the window skip this branch, and their first getItem must return the
        // real item at once.
        if (! list.isRowLoaded (row))
        {
            EXPECT_EQ (item->getListId(), -1);
            EXPECT_EQ (item->getName(), "Pending");
            EXPECT_EQ (list.getItem (row), item) << "the same placeholder until it is filled";

            list.centreWindowOn (row, false);
            loadWindow();
        }

        ASSERT_TRUE (list.isRowLoaded (row)) << row;
        EXPECT_EQ (list.getItem (row), item) << "a placeholder becomes the row's item";
        EXPECT_EQ (item->getListId(), row + 1);
        EXPECT_EQ (item->getFile(), (folder / "Library/Loops").getChildFile ("loop" + juce::String (row + 1) + ".wav"));
        // Filled placeholder or new item, the preview is named in the previews folder.
        EXPECT_EQ (item->getPreviewFile(), getPreviewsFolder().getChildFile (SampleFile::previewNameFor (previewLinkOf (row + 1))));
        EXPECT_LE (list.getLoadedIds().size(), (size_t) SampleListModel::defaultWindowSize);
        EXPECT_LE (list.getCacheSize(), (size_t) SampleListModel::defaultWindowSize + 1);
    }
}

TEST_F (SampleListModelTest, CentringTheWindowPutsTheRowHalfAWindowIn)
{
    // Half a window is 500 rows. Row 300 would put the start at -200, which is held at 0, while
    // row 1800 gives 1800 - 500 = 1300.
    list.centreWindowOn (300, false);
    EXPECT_EQ (list.getWindowRange().first, 0);

    list.centreWindowOn (1800, false);
    EXPECT_EQ (list.getWindowRange().first, 1300);
}

TEST_F (SampleListModelTest, AWindowInsideTheCurrentOneIsNotReloaded)
{
    // The result of setWindow tells the caller whether rows have to be loaded, so true is expected
    // for a range not yet covered.
    ASSERT_TRUE (list.setWindow (1000, 1000));

    // Rows 1200 to 1699 lie within 1000 to 1999, so nothing needs loading; the identical range
    // counts as inside too.
    EXPECT_FALSE (list.setWindow (1200, 500));
    EXPECT_FALSE (list.setWindow (1000, 1000));
    // Rows 1300 to 2299 run past the end at 1999. A partial overlap is not enough, and the window
    // moves.
    EXPECT_TRUE (list.setWindow (1300, 1000));
    EXPECT_EQ (list.getWindowRange(), std::make_pair (1300, 1000));
}

TEST_F (SampleListModelTest, LoadingTheSelectedFileFindsItsRow)
{
    // The id is selected before its row is loaded, so the row can only be found while the window
    // fills: id 1501 arrives at index 500 of a window starting at 1000, which is row 1500.
    list.setSelectedId (1500 + 1);

    fillWindow (1000, 1000);

    EXPECT_EQ (list.getCurrentRow(), 1500);
}

TEST_F (SampleListModelTest, AnUnknownSourceReachesTheCaller)
{
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared as well as
    // the type.
    try
    {
        list.makeItemForRow (0, 1, ".", "a.wav", 77, 0, 0, {}, {});
        FAIL() << "expected an error";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "Source not found for id 77");
    }
}

TEST_F (SampleListModelTest, RandomPicksNeverRepeatWithinTheHistory)
{
    // With 25 rows, plain random draws would soon repeat, which puts the history to the test; the
    // large total checks the range.
    for (const auto total : { 25, resultSize })
    {
        list.setTotalSize (total);
        std::vector<int> picks;

        for (int i = 0; i < 200; ++i)
        {
            const auto row = list.pickRandomRow();
            ASSERT_GE (row, 0);
            ASSERT_LT (row, total);
            picks.push_back (row);
        }

        EXPECT_TRUE (consecutivePicksAreDistinct (picks, SampleListModel::defaultRandomHistoryLimit)) << total;
        // The history holds the latest picks, oldest first, and has dropped the earlier ones. The
        // iterator arithmetic needs the limit to be no more than the 200 picks made.
        EXPECT_EQ (list.getRandomHistory(),
                   std::vector<int> (picks.end() - SampleListModel::defaultRandomHistoryLimit, picks.end()));
    }
}

// With two rows the only choice is the row not picked last, so the picks must alternate: after a
// first pick of 0 come 1, 0, 1 and so on.
TEST_F (SampleListModelTest, TwoRowsAlternateAndOneRowHasNothingToPick)
{
    list.setTotalSize (1);
    EXPECT_EQ (list.pickRandomRow(), -1);

    list.setTotalSize (2);
    const auto first = list.pickRandomRow();

    for (int i = 1; i < 10; ++i)
        EXPECT_EQ (list.pickRandomRow(), (first + i) % 2);
}

TEST_F (SampleListModelTest, StepsBackThroughThePicks)
{
    list.setTotalSize (resultSize);
    EXPECT_EQ (list.previousRandomRow(), -1);

    const auto a = list.pickRandomRow();
    // A single pick is the current one and has nothing before it. The failed step must not discard
    // it, as the walk back below still ends at a.
    EXPECT_EQ (list.previousRandomRow(), -1);
    EXPECT_FALSE (list.hasRandomHistory());

    const auto b = list.pickRandomRow();
    const auto c = list.pickRandomRow();
    ASSERT_NE (c, -1);

    // The current pick is c, so stepping back starts at b.
    EXPECT_EQ (list.previousRandomRow(), b);
    EXPECT_EQ (list.previousRandomRow(), a);
    EXPECT_EQ (list.previousRandomRow(), -1);
}

TEST_F (SampleListModelTest, PruningKeepsTheSelectionAndTheLoadedRandomPicks)
{
    fillWindow (0, 1000);
    list.setTotalSize (1000);
    list.setSelectedId (5);
    // Picks are rows while the cache is keyed by file id, hence picked + 1 in the check below.
    const auto picked = list.pickRandomRow();

    list.pruneCache();

    EXPECT_NE (list.getCachedItem (5), nullptr);
    EXPECT_NE (list.getCachedItem (picked + 1), nullptr);
    // One item is enough when the pick is row 4, because that is the selected id 5. All other
    // items go, although their rows were in the window.
    EXPECT_LE (list.getCacheSize(), 2u);
}

TEST_F (SampleListModelTest, ScrollingKeepsTheCacheToTwoWindowsAndReusesTheOverlap)
{
    list.setTotalSize (resultSize);
    list.setSelectedId (3);
    fillWindow (0, 1000);
    const auto selected = list.getCachedItem (3);

    // Half-window steps from top to bottom, as a scroll loads them.
    for (int start = 500; start + 1000 <= resultSize; start += 500)
    {
        // Row start sits in the middle of the window loaded before, so its item exists already and
        // the refill must reuse it. For start 500 the earlier window covers rows 0 to 999.
        const auto overlap = list.getItem (start);
        fillWindow (start, 1000);
        ASSERT_EQ (list.getItem (start), overlap) << "row " << start << " kept its item";
        // The window shown and the one before it, and the selected item.
        ASSERT_LE (list.getCacheSize(), 2u * 1000u + 1u);
    }

    // Id 3 is row 2 and lies outside every window from the first step on; being selected is what
    // keeps it cached.
    EXPECT_EQ (list.getCachedItem (3), selected);
}

TEST_F (SampleListModelTest, AnalysisResultsReachCachedItemsOnly)
{
    fillWindow (0, 10);
    const auto cached = list.getItem (3);
    const auto pruned = list.getItem (4);
    // The test still holds the pointer, so it can see that an item outside the cache is left
    // alone.
    list.removeFromCache ({ pruned->getListId() });
    test::ChangeCounter itemChanges { *cached };

    AnalysisResult result;
    result.fileId = cached->getListId();
    result.length = 1234.9;
    result.loop = true;
    result.tempo = 128.0;
    result.key = 14;
    result.hash = 99;
    result.peakLevel = 0.5;
    list.analysisResultReceived (result);

    // The same values go to an id that is no longer cached. The result is dropped without an error
    // and the tempo stays at 0.
    result.fileId = pruned->getListId();
    list.analysisResultReceived (result);

    // The fractional length 1234.9 is cut to 1234, not rounded up.
    EXPECT_EQ (cached->getLength(), 1234);
    EXPECT_TRUE (cached->isLoop());
    EXPECT_EQ (cached->getTempo(), 128.0);
    EXPECT_EQ (cached->getKey(), 14);
    EXPECT_EQ (cached->getPeakLevel(), 0.5);
    EXPECT_GE (itemChanges.settle(), 1);
    EXPECT_EQ (pruned->getTempo(), 0.0);
}

TEST_F (SampleListModelTest, FavouriteChangesRepaintOnlyTheRowsConcerned)
{
    juce::SharedResourcePointer<FavouritesModel> favourites;
    favourites->clear();
    // The message from clear() has to be delivered before the counters are attached, or it could
    // be counted as a change under test.
    ASSERT_TRUE (test::flushMessages());

    fillWindow (0, 10);
    const auto five = list.getItem (4), six = list.getItem (5), seven = list.getItem (6);
    // Row 5000 is outside the window, so this is a placeholder.
    const auto placeholder = list.getItem (5000);
    ASSERT_EQ (five->getListId(), 5);
    ASSERT_EQ (placeholder->getListId(), AudioLibraryItem::placeholderId);

    // A row whose item left the cache is still the list's to tell.
    list.removeFromCache ({ 6 });
    test::ChangeCounter onFive { *five }, onSix { *six }, onSeven { *seven }, onPlaceholder { *placeholder };

    favourites->add (5, true);
    ASSERT_TRUE (onFive.waitFor (1));
    EXPECT_EQ (onFive.settle(), 1);
    EXPECT_EQ (onSix.count, 0);
    EXPECT_EQ (onPlaceholder.count, 0);
    EXPECT_TRUE (five->isFavourite());
    EXPECT_FALSE (six->isFavourite());
    EXPECT_FALSE (placeholder->isFavourite());

    // Two changes in one burst each reach their row.
    favourites->add (6, true);
    // Ids 6 and 7 change before the message loop runs again, so looking only at the last changed
    // id would miss row 6. Id 7 ends as it began and is still announced.
    favourites->add (7, false);
    favourites->remove (7, true);
    ASSERT_TRUE (onSix.waitFor (1));
    ASSERT_TRUE (onSeven.waitFor (1));
    EXPECT_EQ (onFive.settle(), 1);

    // Clearing every favourite repaints every row, placeholders too.
    favourites->clear();
    // Counts run on from the start of the test: the second message for ids 5 and 6 is the first
    // for the placeholder.
    EXPECT_TRUE (onFive.waitFor (2));
    EXPECT_TRUE (onSix.waitFor (2));
    EXPECT_TRUE (onPlaceholder.waitFor (1));
    EXPECT_FALSE (five->isFavourite());

    six->toggleFavourite();
    EXPECT_TRUE (favourites->contains (6));
    EXPECT_EQ (favourites->getLastChangedId(), 6);
    EXPECT_TRUE (six->isFavourite());
    six->setFavourite (false);
    EXPECT_FALSE (six->isFavourite());
    EXPECT_TRUE (onSix.waitFor (3));

    // The favourites are a shared object, so they are emptied and their messages delivered before
    // the test ends.
    favourites->clear();
    ASSERT_TRUE (test::flushMessages());
}

TEST_F (SampleListModelTest, ResetEmptiesTheResultButKeepsTheRandomHistory)
{
    fillWindow (0, 10);
    list.setTotalSize (10);
    // Two picks are needed, because after a single one hasRandomHistory is still false.
    list.pickRandomRow();
    list.pickRandomRow();

    list.reset();

    EXPECT_EQ (list.getTotalSize(), 0);
    EXPECT_FALSE (list.isRowLoaded (0));
    EXPECT_EQ (list.getCacheSize(), 0u);
    EXPECT_TRUE (list.hasRandomHistory());
}

} // namespace vexa
