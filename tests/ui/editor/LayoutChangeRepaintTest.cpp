#include "state/LayoutState.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"
#include "ui/editor/Collapser.h"
#include "ui/support/Descendants.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/PaintCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexa::test
{

namespace
{
    // The editor on the display with counters over the sample table's rows
    // and the side panel's collapser, both drawn once and quiet.
    struct LayoutChangeRepaint : EditorFixture
    {
        PaintCounter onTable, onCollapser;

        void SetUp() override
        {
            librarySize = 500;
            EditorFixture::SetUp();
        }

        bool showAndSettle()
        {
            openEditor();
            showOnDesktop (*editor);
            auto* panel = findDescendant<RightPanelView> (*editor);
            auto* collapser = findDescendant<Collapser> (*editor);
            if (panel == nullptr || collapser == nullptr)
                return false;
            auto& box = panel->getTable().getListBox();
            auto& view = panel->getTable();
            const bool tableDrawn = coverAndSettle (onTable, view, view.getLocalArea (&box, box.getViewport()->getBounds()), *editor);
            const bool collapserDrawn = coverAndSettle (onCollapser, *collapser, collapser->getLocalBounds(), *editor);
            if (! tableDrawn || ! collapserDrawn || ! runMessageLoopUntil ([this] { return ! analysisBusy(); }))
                return false;
            // Quiet: a stretch of loop, then every repaint asked for carried out, with nothing drawn.
            for (int round = 0; round < 20; ++round)
            {
                onTable.paints = onCollapser.paints = 0;
                runMessageLoopUntil ([] { return false; }, 150);
                paintPendingAreas (*editor);
                if (onTable.paints == 0 && onCollapser.paints == 0)
                    return true;
            }
            return false;
        }

        void TearDown() override
        {
            if (editor != nullptr)
                editor->removeFromDesktop();
            EditorFixture::TearDown();
        }
    };
} // namespace

// The layout's settings are many (the help line, the waveform's view, the
// update flag, the last folder chosen...); a change of one that the table or
// the collapser does not show draws neither of them again, and one that moves
// them draws both.
TEST_F (LayoutChangeRepaint, AChangeOfWhatAViewDoesNotShowDrawsNothingOfIt)
{
    ASSERT_TRUE (showAndSettle()) << "the table and the collapser were never drawn, or never quiet";
    auto& state = layout();
    const struct
    {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        { "the update check's answer, no update, as the flag already was", [&] { state.updateAvailable = false; } },
        { "the help line of a hovered button", [&] { state.setHelp ("Scan", "Looks for new files in the library's folder."); } },
        { "the help line cleared", [&] { state.setHelp ({}, {}); } },
        { "the waveform's view", [&] { state.waveformViewStart = 0.25; } },
        { "the last folder chosen", [&] { state.lastChosenDirectory = folder.get().getFullPathName(); } },
        { "the left panel opened while it is open", [&] { state.leftPanelOpen = true; state.sendChangeMessage(); } },
    };
    for (const auto& c : cases)
    {
        onTable.paints = onCollapser.paints = 0;
        c.change();
        paintPendingAreas (*editor);
        EXPECT_EQ (onTable.paints, 0) << c.what << " drew the table again";
        EXPECT_EQ (onCollapser.paints, 0) << c.what << " drew the collapser again";
    }

    state.toggleLeftPanel();
    paintPendingAreas (*editor);
    EXPECT_GT (onTable.paints, 0) << "the table moved with the closed panel and was not drawn";
    EXPECT_GT (onCollapser.paints, 0) << "the collapser turned and was not drawn";
}

} // namespace vexa::test
