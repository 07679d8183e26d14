/*
 * Checks the static helpers that turn raw numbers into the text of the sample table and its
 * toolbar. No editor is opened: the tests pass plain values and compare the returned string or
 * flag. The two paging tests at the end cover the function that decides, from the loaded window
 * and the visible rows, whether another block of rows is to be fetched and from which row.
 */
#include "ui/kit/BpmCell.h"
#include "ui/browser/FavouritesToolbarButton.h"
#include "ui/browser/KeyCell.h"
#include "ui/browser/LibraryTableModel.h"
#include "ui/browser/TotalSamples.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa::test
{

struct TextCase
{
    double value;
    const char* text;
};

TEST (TableCellFormats, LengthsShowMinutesSecondsAndTenthsOfShortSamples)
{
    // Seconds are cut off, not rounded: 59999 gives 59s. Zero and negative lengths share the dash.
    const TextCase cases[] = { { 65000, "1m05s" }, { 5000, "5s" }, { 120000, "2m" }, { 500, "0.5s" }, { 0, "-" }, { -5, "-" }, { 600000, "10m" }, { 61000, "1m01s" }, { 59999, "59s" } };
    for (const auto& c : cases)
        EXPECT_EQ (LibraryTableModel::formatLengthShort (c.value), juce::String (c.text)) << c.value;
}

TEST (TableCellFormats, TooltipLengthsAreClockTimesWithMillisecondsBelowASecond)
{
    const TextCase cases[] = { { 65000, "1:05" }, { 250, "0:00.250" }, { 500, "0:00.500" }, { 0, "-" }, { 5000, "0:05" } };
    for (const auto& c : cases)
        EXPECT_EQ (LibraryTableModel::formatLengthClock (c.value), juce::String (c.text)) << c.value;
}

TEST (TableCellFormats, FileSizesUseTheLargestUnitUpToGigabytes)
{
    // 1572864 / 1048576 = 1.5. The gigabyte products start from a double because 1024 * 1024 *
    // 1024 * 3 does not fit a 32-bit int. A full terabyte falls back to the dash.
    const TextCase cases[] = { { 1572864, "1.50mb" }, { 512, "512.00b" }, { 1024, "1.00kb" }, { 0, "-" }, { 1024.0 * 1024.0 * 1024.0 * 3, "3.00gb" }, { 1024.0 * 1024.0 * 1024.0 * 1024.0, "-" } };
    for (const auto& c : cases)
        EXPECT_EQ (LibraryTableModel::formatFileSize (c.value), juce::String (c.text)) << c.value;
}

TEST (TableCellFormats, DatesAddedUseTheTwelveHourClockWithSeconds)
{
    // JUCE counts months from 0, so 11 is December; the final true asks for local time.
    const juce::Time local (2026, 11, 16, 17, 59, 7, 0, true);
    EXPECT_EQ (LibraryTableModel::formatDateAdded (local.toMilliseconds()), "16 Dec 2026 5:59:07pm");
    const juce::Time morning (2026, 0, 2, 9, 5, 0, 0, true);
    EXPECT_EQ (LibraryTableModel::formatDateAdded (morning.toMilliseconds()), "2 Jan 2026 9:05:00am");
    EXPECT_EQ (LibraryTableModel::formatDateAdded (0), "-");
}

TEST (TableCellFormats, ResultCountsShortenThousandsAndDropShownWhenNarrow)
{
    EXPECT_EQ (TotalSamples::textFor (12345, 99999, 200), "(12.3k/100.0k files shown)");
    EXPECT_EQ (TotalSamples::textFor (12345, 99999, 130), "(12.3k/100.0k files)");
    // 1000 is still written out, while 1001 is already shortened.
    EXPECT_EQ (TotalSamples::textFor (1000, 1001, 131), "(1000/1.00k files shown)");
    EXPECT_EQ (TotalSamples::textFor (0, 0, 200), "(0/0 files shown)");
    // Two decimals are kept up to 10000 and one above it.
    EXPECT_EQ (TotalSamples::count (10000), "10.00k");
    EXPECT_EQ (TotalSamples::count (10001), "10.0k");
}

TEST (TableCellFormats, TemposDropTrailingZerosAndKeysOutOfRangeShowADash)
{
    EXPECT_EQ (BpmCell::formatBpm (120), "120");
    EXPECT_EQ (BpmCell::formatBpm (98.5), "98.5");
    EXPECT_EQ (BpmCell::formatBpm (98.125), "98.125");
    // Keys run from 1 to 36, so 0 and 37 are the nearest values outside.
    EXPECT_EQ (KeyCell::textFor (0), "-");
    EXPECT_EQ (KeyCell::textFor (37), "-");
    EXPECT_EQ (KeyCell::textFor (-1), "-");
    EXPECT_EQ (KeyCell::textFor (1), "C");
    EXPECT_EQ (KeyCell::textFor (36), "B min");
}

TEST (TableCellFormats, FavouriteCountsShowOneKPlusFromAThousand)
{
    EXPECT_EQ (FavouritesToolbarButton::countText (0), "");
    EXPECT_EQ (FavouritesToolbarButton::countText (999), "999");
    EXPECT_EQ (FavouritesToolbarButton::countText (1000), "1k+");
}

TEST (TableCellFormats, OnlySamplesOnDiskMayBeDraggedOut)
{
    // The draggable values 1 and 6 have refused neighbours on both sides, so a simple threshold
    // can't replace the check.
    EXPECT_FALSE (LibraryTableModel::isDraggable (0));
    EXPECT_TRUE (LibraryTableModel::isDraggable (1));
    EXPECT_FALSE (LibraryTableModel::isDraggable (2));
    EXPECT_FALSE (LibraryTableModel::isDraggable (5));
    EXPECT_TRUE (LibraryTableModel::isDraggable (6));
    EXPECT_FALSE (LibraryTableModel::isDraggable (7));
}

// A result of n rows, the loaded window (start, count), the visible rows first to last, and the
// expected start of the next window, or -1 for no request.
struct WindowCase
{
    int n, start, count, first, last, expected;
};

TEST (SampleTablePaging, WindowsAreAskedForNearTheLoadedWindowsEdges)
{
    // Centring puts the start 500 rows above the middle of the view: (985 + 1005) / 2 - 500 = 495.
    // The start is also held to n - 1000, so 1001 rows give 1 where centring alone would give 492.
    const WindowCase cases[] = {
        { 0, 0, 1000, 0, 20, 0 },              // no result yet: the view's own window
        { -1, 0, 1000, 0, 20, -1 },            // no count: nothing
        { 5000, 0, 1000, 0, 20, -1 },          // well inside
        { 5000, 0, 1000, 985, 1005, 495 },     // near the bottom: centred on the view
        { 5000, 1000, 1000, 1005, 1025, 515 }, // near the top of a later window
        { 5000, 4000, 1000, 4979, 4999, -1 },  // at the end of the result
        { 5000, 3000, 1000, 3985, 4005, 3495 },
        { 5000, 3500, 1000, 4490, 4510, 4000 }, // the last window starts at n - 1000
        { 1001, 0, 1000, 985, 1000, 1 },
        { 900, 0, 1000, 880, 899, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LibraryTableModel::windowToRequest (c.n, c.start, c.count, c.first, c.last), c.expected)
            << c.n << " " << c.start << " " << c.first;
}

TEST (SampleTablePaging, AWindowNeverStartsBeforeTheFirstRowOfAShortResult)
{
    // 999 rows and a window that reports fewer loaded: s + 1000 > n would give a negative start.
    EXPECT_EQ (LibraryTableModel::windowToRequest (999, 0, 500, 480, 500), 0);
    // Here n - 1000 is -400 and the centred start is negative too, so the result has to be raised
    // to 0.
    EXPECT_EQ (LibraryTableModel::windowToRequest (600, 0, 100, 85, 100), 0);
}

} // namespace vexa::test
