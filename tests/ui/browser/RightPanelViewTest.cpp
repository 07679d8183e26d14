/*
 * Checks how the right panel shares its height and width between filter bar, table, toolbar and
 * sample area. The BrowserPanelLayout tests pass plain numbers to static functions of
 * RightPanelView and need no window. The BrowserPanel tests use real views: they drag the handle,
 * change the selection or the stored size, and read the heights back. Both groups rest on the same
 * sums: 38 for the filter bar, 48 more taken off the height, and a sample area from 94 up to 60 %
 * of the rest.
 */
#include "state/LayoutState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"
#include "ui/browser/SampleListToolbar.h"
#include "ui/support/EditorFixture.h"

#include <gtest/gtest.h>

namespace vexa::test
{

using Rect = juce::Rectangle<int>;

struct PanelCase
{
    const char* what;
    // In order: width, height, product panel shown, side panel open, sample info shown,
    // multi-selection, stored sample area height.
    RightPanelView::Inputs in;
    Rect filter, table, toolbar, sampleArea, handle, productInfo;
};

TEST (BrowserPanelLayout, AreasFollowTheProductPanelTheSidePanelAndTheSampleArea)
{
    // In the first case 600 - 38 - 48 leaves 514; the stored 171 comes off that, so the table gets
    // 343. The sample area's rectangle is 4 higher than the stored value, 175. In the
    // multi-selection case the stored 300 would fit under the limit of 308, so the 171 there comes
    // from the selection and not from the limit.
    const PanelCase cases[] = {
        { "open side panel", { 800, 600, false, true, true, false, 171 }, { 0, 0, 763, 38 }, { 0, 38, 763, 343 }, { 763, 38, 37, 343 }, { 0, 381, 800, 175 }, { 0, 381, 800, 10 }, {} },
        { "closed side panel insets filter and table by 9", { 800, 600, false, false, true, false, 171 }, { 9, 0, 754, 38 }, { 9, 38, 754, 343 }, { 763, 38, 37, 343 }, { 0, 381, 800, 175 }, { 0, 381, 800, 10 }, {} },
        { "pack information on top", { 800, 600, true, true, true, false, 94 }, { 0, 101, 763, 38 }, { 0, 139, 763, 319 }, { 763, 139, 37, 319 }, { 0, 458, 800, 98 }, { 0, 458, 800, 10 }, { 0, 0, 800, 101 } },
        { "a multi-selection is 171 high whatever is stored", { 800, 600, false, true, true, true, 300 }, { 0, 0, 763, 38 }, { 0, 38, 763, 343 }, { 763, 38, 37, 343 }, { 0, 381, 800, 175 }, { 0, 381, 800, 10 }, {} },
        { "no sample info: the area is the table's", { 800, 600, false, true, false, false, 171 }, { 0, 0, 763, 38 }, { 0, 38, 763, 514 }, { 763, 38, 37, 514 }, { 0, 38, 800, 514 }, { 0, 38, 800, 10 }, {} },
        { "a low table widens the toolbar", { 800, 400, false, true, true, false, 171 }, { 0, 0, 763, 38 }, { 0, 38, 738, 143 }, { 738, 38, 62, 143 }, { 0, 181, 800, 175 }, { 0, 181, 800, 10 }, {} },
    };
    for (const auto& c : cases)
    {
        const auto areas = RightPanelView::layout (c.in);
        EXPECT_EQ (areas.attributeFilter, c.filter) << c.what;
        EXPECT_EQ (areas.table, c.table) << c.what;
        EXPECT_EQ (areas.toolbar, c.toolbar) << c.what;
        EXPECT_EQ (areas.sampleArea, c.sampleArea) << c.what;
        EXPECT_EQ (areas.resizeHandle, c.handle) << c.what;
        EXPECT_EQ (areas.productInfo, c.productInfo) << c.what;
    }
}

TEST (BrowserPanelLayout, AStoredHeightThatNoLongerFitsIsLowered)
{
    RightPanelView::Inputs in { 800, 400, false, true, true, false, 300 };
    const auto areas = RightPanelView::layout (in);
    // 400 - 38 - 48 is 314, and 60 % of it is 188.4, cut to 188; the stored 300 is lowered to
    // that.
    EXPECT_EQ (areas.maximumSampleAreaHeight, (int) ((400 - 38 - 48) * 0.6));
    EXPECT_EQ (areas.sampleAreaHeight, areas.maximumSampleAreaHeight);
}

TEST (BrowserPanelLayout, DraggingTheHandleStopsAt94AndAtTheMaximum)
{
    // Upwards grows, downwards shrinks.
    EXPECT_EQ (RightPanelView::draggedHeight (5, 171, -45, 300), 221);
    // The arguments are the y of the press, the height at the press, the current y and the
    // maximum. Here 171 - (83 - 5) gives 93, raised to 94; the next line, one pixel less, gives
    // exactly 94.
    EXPECT_EQ (RightPanelView::draggedHeight (5, 171, 83, 300), 94);
    EXPECT_EQ (RightPanelView::draggedHeight (5, 171, 82, 300), 94);
    EXPECT_EQ (RightPanelView::draggedHeight (5, 171, 500, 300), 94);
    EXPECT_EQ (RightPanelView::draggedHeight (5, 171, -500, 300), 300);
}

struct BrowserPanel : EditorFixture
{
    RightPanelView& panel()
    {
        return *dynamic_cast<RightPanelView*> (childNamed ("RightPanelView"));
    }

    // One press at y 5 of the handle and a drag to 5 + dy, as the framework reports them.
    void dragHandleBy (int dy)
    {
        // The panel's handlers are called directly, with positions relative to the handle. Each
        // call presses anew, so repeated drags add up from the height reached so far.
        auto& handle = panel().getResizeHandle();
        const auto event = [&handle] (float y)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, y },
                                     juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &handle,
                                     &handle, now, { 20.0f, 5.0f }, now, 1, false);
        };
        panel().mouseDown (event (5.0f));
        panel().mouseDrag (event (5.0f + (float) dy));
    }
};

TEST_F (BrowserPanel, TheHandleResizesTheSampleAreaBetween94AndSixtyPercent)
{
    openEditor();
    auto& view = panel();
    ASSERT_TRUE (view.getSampleView().isVisible());
    // The height shared by table and sample area, with the same 38 and 48 taken off as in the
    // layout tests.
    const auto heightLeft = view.getHeight() - 38 - 48;

    // Far down: the area stops at 94.
    for (int i = 0; i < 40; ++i)
        dragHandleBy (20);
    EXPECT_EQ (view.getSampleAreaHeight(), 94);
    // The view is 4 higher than the height the panel reports, as 175 is to 171 in the layout
    // cases.
    EXPECT_EQ (view.getSampleView().getHeight(), 94 + 4);

    // Far up: it stops at 60 % of the height left for table and sample area.
    for (int i = 0; i < 80; ++i)
        dragHandleBy (-20);
    EXPECT_EQ (view.getSampleAreaHeight(), (int) (heightLeft * 0.6));
    EXPECT_EQ (view.getResizeHandle().getY(), view.getSampleView().getY());
}

TEST_F (BrowserPanel, AMultiSelectionShowsItsViewAt171AndHidesTheHandle)
{
    openEditor();
    auto& view = panel();
    auto& selection = *actions().getModel().getMultipleSelectionModel();
    // One selected item is enough to switch the views. The change is sent synchronously, so the
    // checks can follow without running the message loop.
    selection.addItem (actions().getSampleList().getItem (0));
    selection.sendSynchronousChangeMessage();
    EXPECT_TRUE (view.getMultiselectView().isVisible());
    EXPECT_FALSE (view.getSampleView().isVisible());
    EXPECT_FALSE (view.getResizeHandle().isVisible());
    EXPECT_EQ (view.getMultiselectView().getHeight(), 171 + 4);

    selection.clear();
    selection.sendSynchronousChangeMessage();
    EXPECT_FALSE (view.getMultiselectView().isVisible());
    EXPECT_TRUE (view.getSampleView().isVisible());
    EXPECT_TRUE (view.getResizeHandle().isVisible());
}

TEST_F (BrowserPanel, TheStoredSizeClassGivesTheFirstHeight)
{
    const int heights[] = { 94, 138, 171, 225 };
    for (int sizeClass = 0; sizeClass < 4; ++sizeClass)
    {
        // A new view for each class, because the stored class decides only the first height. It
        // has to be stored before the view receives its actions.
        RightPanelView view;
        layout().sampleInfoAreaSize = (LayoutState::ViewSize) sizeClass;
        ActionComponent::setActionsAndInit (view, &actions());
        EXPECT_EQ (view.getSampleAreaHeight(), heights[sizeClass]) << sizeClass;
    }
}

} // namespace vexa::test
