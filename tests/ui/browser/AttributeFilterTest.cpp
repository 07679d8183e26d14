/*
 * Checks the filter bar over the library table inside an open editor: how its controls line up
 * with the table's columns, how clicks on them change the search filter, and when the bar is
 * drawn. Each test opens the editor first, then acts through a click, a model change or a direct
 * call. Button clicks and posted change messages arrive later through the message loop, so
 * flushMessages() runs before the result is read. The repaint test sends its changes synchronously
 * and forces the pending paints itself.
 */
#include "controller/SearchActions.h"
#include "controller/TagActions.h"
#include "state/LayoutState.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "ui/browser/AttributeFilter.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/PaintCounter.h"

#include <gtest/gtest.h>

namespace vexa::test
{

struct FilterBar : EditorFixture
{
    // The cast is dereferenced unchecked here and in bar(), so both need an open editor with views
    // of exactly these types.
    RightPanelView& panel() { return *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView")); }
    AttributeFilter& bar() { return *dynamic_cast<AttributeFilter*> (&panel().getAttributeFilter()); }
    SearchFilterState& filter() { return *actions().getModel().getSearchFilterState(); }
};

TEST_F (FilterBar, ControlsFollowTheColumnsAndTheScroll)
{
    openEditor();
    // Asserted before the first bar() call, which would otherwise dereference a null pointer if
    // the panel held another kind of filter.
    ASSERT_NE (dynamic_cast<AttributeFilter*> (&panel().getAttributeFilter()), nullptr);
    AttributeFilter::ColumnWidths widths { 22, 42, 25, 200, 60, 65, 50, 150, 75, 75, 170, 35 };
    bar().alignToColumns (widths, 0);
    // The Type column starts where the first four widths end, at 289, so the loop switch is
    // expected at x 298 and the one-shot switch at 325.
    const auto typeLeft = 22 + 42 + 25 + 200;
    EXPECT_EQ (bar().getLoopSwitch().getBounds(), juce::Rectangle<int> (typeLeft + 9, 11, 15, 15));
    EXPECT_EQ (bar().getOneShotSwitch().getBounds(), juce::Rectangle<int> (typeLeft + 36, 11, 15, 15));
    EXPECT_EQ (bar().getSeparatorX(), typeLeft + 30);
    // The left edge is 289 + 60 + 50 + 23 = 422: the widths at indices 4 and 6 count, the 65 at
    // index 5 does not.
    EXPECT_EQ (bar().getKeyFilter().getBounds(), juce::Rectangle<int> (typeLeft + 60 + 50 + 23, 12, 34, 14));
    EXPECT_EQ (bar().getMultiselectFilter().getBounds(), juce::Rectangle<int> (6, 11, 13, 16));

    // Widening Name by 50 and scrolling by 30 moves the Type controls by 20.
    widths[3] = 250;
    bar().alignToColumns (widths, 30);
    EXPECT_EQ (bar().getLoopSwitch().getX(), typeLeft + 9 + 20);
    // The selection filter follows the scroll but not the widths: 6 - 30 puts it at -24, off the
    // left edge.
    EXPECT_EQ (bar().getMultiselectFilter().getX(), 6 - 30);
    // Ten of the twelve widths count, all but the 150 and the 35. They add up to 834 with Name at
    // 250; the scroll of 30 and the fixed 30 cancel out, so x is 834.
    EXPECT_EQ (bar().getSearchMode().getX(), 60 + 170 + 75 + 75 + 65 + 50 + 250 + 25 + 42 + 22 - 30 + 30);
}

TEST_F (FilterBar, TheTableReportsItsColumnsToTheBar)
{
    openEditor();
    auto& header = panel().getTable().getListBox().getHeader();
    const auto before = bar().getLoopSwitch().getX();
    // The column with id 8 stands left of Type, so 40 more pixels there push the loop switch right
    // by the same 40. No alignToColumns() call is made here: the report has to come from the
    // table.
    header.setColumnWidth (8, header.getColumnWidth (8) + 40);
    flushMessages();
    EXPECT_EQ (bar().getLoopSwitch().getX(), before + 40);
}

TEST_F (FilterBar, TheLastActiveSwitchStaysOnAndTheOtherNarrowsTheSearch)
{
    openEditor();
    ASSERT_EQ (filter().showLoops.get(), 0);
    EXPECT_TRUE (bar().getLoopSwitch().getToggleState());
    EXPECT_TRUE (bar().getOneShotSwitch().getToggleState());
    // Both switches start on, so this click turns one-shots off and leaves only loops; the tooltip
    // then offers to show them again.
    bar().getOneShotSwitch().triggerClick();
    flushMessages();
    EXPECT_EQ (filter().showLoops.get(), (int) SearchFilterState::loopsOnly);
    EXPECT_EQ (bar().getOneShotSwitch().getTooltip(), "Show one-shots in list");
    bar().getLoopSwitch().triggerClick();
    flushMessages();
    EXPECT_EQ (filter().showLoops.get(), (int) SearchFilterState::loopsOnly) << "the only active switch stays on";
    EXPECT_TRUE (bar().getLoopSwitch().getToggleState());
    bar().getOneShotSwitch().triggerClick();
    flushMessages();
    EXPECT_EQ (filter().showLoops.get(), (int) SearchFilterState::allSamples);
}

TEST_F (FilterBar, HidingTheTypeColumnHidesTheSwitches)
{
    openEditor();
    // Clears the Type column's bit and keeps the other columns as they were.
    layout().visibleColumns = layout().visibleColumns.get() & ~16;
    layout().sendChangeMessage();
    flushMessages();
    EXPECT_FALSE (bar().getLoopSwitch().isVisible());
    EXPECT_FALSE (bar().getOneShotSwitch().isVisible());
}

TEST_F (FilterBar, TheKeyMenuSelectsAKeyAndIgnoresTheClickThatClosesIt)
{
    openEditor();
    int opened = 0;
    // Stands in for the real pop-up, which would wait for a user: it counts the openings and
    // returns 1004 as the chosen item, which is a key.
    bar().showMenu = [&] (juce::PopupMenu&, juce::Rectangle<int>)
    { ++opened; return 1000 + 4; };
    bar().getKeyFilter().triggerClick();
    flushMessages();
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (filter().hasKeys());
    EXPECT_TRUE (bar().getKeyClearIcon().getToggleState());
    EXPECT_TRUE (bar().isKeyMenuGuardOn());
    // The click that closed the menu lands on the button within the guard.
    bar().getKeyFilter().triggerClick();
    flushMessages();
    EXPECT_EQ (opened, 1);
    // After the guard the button opens the menu again.
    bar().getKeyFilter().triggerClick();
    flushMessages();
    // Nothing waits between the last two clicks, so the test counts on the ignored click having
    // ended the guard.
    EXPECT_EQ (opened, 2);
    // No further click comes to be ignored, so a guard left on by the second opening has to run
    // out by itself.
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! bar().isKeyMenuGuardOn(); },
                                      generousWaitMs));

    // With keys filtered the key icon clears them.
    bar().getKeyClearIcon().triggerClick();
    flushMessages();
    EXPECT_FALSE (filter().hasKeys());
}

TEST_F (FilterBar, RecentFilesDisableEveryFilterButTheSelectionOne)
{
    openEditor();
    actions().getSearchActions().showRecentFiles();
    flushMessages();
    EXPECT_FALSE (bar().getLoopSwitch().isEnabled());
    EXPECT_FALSE (bar().getKeyFilter().isEnabled());
    EXPECT_FALSE (bar().getSearchMode().isEnabled());
    EXPECT_FALSE (bar().getFavourites().isEnabled());
}

// Every library change (each write tick of an analysis or a scan sends one)
// and every column report reaches the filter bar and the table's header: when
// it changes nothing they show, neither is drawn again.
TEST_F (FilterBar, ALibraryChangeOrColumnReportThatChangesNothingShownRepaintsNeitherBarNorHeader)
{
    openEditor();
    editor->setTopLeftPosition (0, 0);
    // The editor needs a window of its own, since without a peer nothing would be painted and
    // counts of zero would prove nothing.
    test::putOnDesktop (*editor, juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    auto& header = panel().getTable().getListBox().getHeader();
    PaintCounter onBar, onHeader;
    // The counters cover the whole bar and the whole header, so a repaint of any part of either
    // also paints its counter.
    bar().addAndMakeVisible (onBar);
    onBar.setBounds (bar().getLocalBounds());
    header.addAndMakeVisible (onHeader);
    onHeader.setBounds (header.getLocalBounds());
    const auto paintNow = [this]
    {
        flushMessages();
        if (auto* peer = editor->getPeer())
            peer->performAnyPendingRepaintsNow();
    };
    // The condition never holds, so each round runs the message loop for its full 100 ms. This
    // lets the paints that follow opening finish before the counts are set back to zero.
    for (int i = 0; i < 3; ++i)
    {
        runMessageLoopUntil ([]
                             { return false; },
                             100);
        paintNow();
    }
    ASSERT_GT (onBar.paints + onHeader.paints, 0) << "the window was never drawn";
    onBar.paints = onHeader.paints = 0;

    for (int i = 0; i < 3; ++i)
    {
        library->sendSynchronousChangeMessage();
        auto& table = panel().getTable();
        // Reports the widths and scroll position the table already has, so the bar receives a call
        // that moves nothing.
        table.onColumnsAligned (table.getColumnWidths(), table.getListBox().getViewport()->getViewPositionX());
        paintNow();
    }
    EXPECT_EQ (onBar.paints, 0) << "the filter bar";
    EXPECT_EQ (onHeader.paints, 0) << "the table's header";

    // A change that does show is still drawn: hiding the Type column takes the bar's separator.
    auto& layout = *actions().getModel().getLayoutState();
    layout.visibleColumns = layout.visibleColumns.get() & ~16;
    layout.sendSynchronousChangeMessage();
    paintNow();
    // Shows that the counter still works after the zero counts above.
    EXPECT_GT (onBar.paints, 0);
    bar().removeChildComponent (&onBar);
    header.removeChildComponent (&onHeader);
    editor->removeFromDesktop();
}

} // namespace vexa::test
