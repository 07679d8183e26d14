/*
 * Checks that an overlay covering the editor stays out of the way of the mouse until a click
 * callback is installed, and that it reports its resizes by a posted message. Hit testing is asked
 * through the editor, so the answer includes what lies beneath the overlay. The resize test runs
 * the message queue by hand to tell what happens during a resize from what happens after it.
 */
#include "ui/kit/FloatingWindowOverlay.h"

#include "support/TestHelpers.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (FloatingWindowOverlay, ClicksFallThroughUntilAClickCallbackTakesThem)
{
    juce::Component editor;
    editor.setSize (800, 600);
    editor.setVisible (true);
    FloatingWindowOverlay overlay;
    editor.addAndMakeVisible (overlay);
    overlay.setBounds (editor.getLocalBounds());
    juce::Component panel;
    overlay.addAndMakeVisible (panel);
    panel.setBounds (100, 100, 200, 150);

    // The point (10, 10) is outside the panel, which starts at (100, 100); (150, 150) is inside
    // it, and a panel on the overlay gets its clicks even while the overlay lets others through.
    EXPECT_EQ (editor.getComponentAt (10, 10), &editor) << "nothing installed: the click reaches the view beneath";
    EXPECT_EQ (editor.getComponentAt (150, 150), &panel);

    int clicks = 0;
    overlay.setOnClick ([&] (const juce::MouseEvent&)
                        {
        ++clicks;
        // The callback removes itself while it is still running, so the overlay must cope with
        // losing it mid-call. The second release then finds none, and the count stays at 1.
        overlay.clearOnClick(); });
    EXPECT_EQ (editor.getComponentAt (10, 10), &overlay);
    test::releaseMouse (overlay, { 10, 10 });
    test::releaseMouse (overlay, { 10, 10 });
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (editor.getComponentAt (10, 10), &editor);
}

TEST (FloatingWindowOverlay, AResizeCallsTheResizeCallbackOnceAfterwardsAndNeverOnAGoneOverlay)
{
    int calls = 0;
    {
        FloatingWindowOverlay overlay;
        overlay.onResize = [&]
        { ++calls; };
        overlay.setSize (800, 600);
        // Two resizes before the messages run lead to one call, not two.
        overlay.setSize (900, 600);
        EXPECT_EQ (calls, 0) << "posted, not called during the layout";
        test::flushMessages();
        EXPECT_EQ (calls, 1);

        overlay.setSize (1000, 600);
        overlay.onResize = nullptr;
        test::flushMessages();
        EXPECT_EQ (calls, 1) << "cleared before the posted call ran";

        overlay.onResize = [&]
        { ++calls; };
        // Leaves a call pending when the block ends. The counter lives outside the block, so a
        // late call would show in it.
        overlay.setSize (700, 600);
    }
    test::flushMessages();
    EXPECT_EQ (calls, 1) << "the overlay went before the posted call ran";
}

} // namespace vexa
