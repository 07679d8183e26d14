/*
 * Drives a help view inside its wrapper by writing a title and text into the layout state, then
 * advances the scrolling by calling step directly, so the checks count ticks instead of waiting on
 * a clock. Long text must pause, scroll, rest and return to the top, while short text stays still.
 * Snapshots read pixel by pixel check the drawing.
 */
#include "ui/kit/QuickHelpWrapper.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct QuickHelpViewTest : ::testing::Test
    {
        AppActions actions { nullptr };
        QuickHelpWrapper wrapper;
        // Declared after actions because this reference is read out of its model during
        // construction.
        LayoutState& layout = *actions.getModel().getLayoutState();

        QuickHelpViewTest()
        {
            wrapper.setSize (420, 122);
            ActionComponent::setActionsAndInit (wrapper, &actions);
            test::flushMessages();
        }

        QuickHelpView& view() { return wrapper.getView(); }

        void hover (const juce::String& title, const juce::String& text)
        {
            layout.helpParameter = title;
            layout.helpText = text;
            test::flushMessages();
        }

        void steps (int count)
        {
            for (int i = 0; i < count; ++i)
                view().step();
        }
    };

    juce::String longText()
    {
        juce::String text;
        for (int i = 0; i < 40; ++i)
            text << "Increase or decrease the gain of the sample. ";
        return text;
    }
} // namespace

TEST_F (QuickHelpViewTest, ALongDescriptionWaitsScrollsRestsAndStartsAgain)
{
    EXPECT_EQ (view().getBounds(), juce::Rectangle<int> (33, 61, 356, 57));
    hover ("Sample Gain", longText());
    wrapper.createComponentSnapshot (wrapper.getLocalBounds());
    EXPECT_TRUE (view().isScrolling());
    EXPECT_EQ (view().getPauseCounter(), QuickHelpView::startPause);

    // Together the two checks pin the pause at 45 ticks: a shorter one would already show movement
    // here, and a longer one would leave less than 4 x 0.25 = 1 px after the next four.
    steps (45);
    EXPECT_EQ (view().getScrollOffset(), 0.0f) << "the long first pause";
    steps (4);
    EXPECT_EQ (view().getScrollOffset(), 1.0f) << "a quarter pixel a tick";

    // To the end plus 5 px, 30 ticks of rest, then back to the top.
    float last = 0.0f;
    int ticks = 0;
    // last keeps the offset from before each step, so it ends as the position just before the jump
    // back to 0. The tick limit ends the loop if that jump never comes.
    while (view().getScrollOffset() != 0.0f && ticks < 100000)
    {
        last = view().getScrollOffset();
        view().step();
        ++ticks;
    }
    EXPECT_GT (last, 100.0f);
    EXPECT_EQ (view().getPauseCounter(), QuickHelpView::restartPause);

    // The same description again does not restart; another one does.
    steps (20);
    const auto offset = view().getScrollOffset();
    hover ("Sample Gain", longText());
    EXPECT_EQ (view().getScrollOffset(), offset);
    hover ("Transpose", longText() + "!");
    EXPECT_EQ (view().getScrollOffset(), 0.0f);
    EXPECT_EQ (view().getPauseCounter(), QuickHelpView::startPause);

    hover ({}, {});
    EXPECT_FALSE (view().isScrolling());
}

TEST_F (QuickHelpViewTest, AShortDescriptionNeverMovesAndTheHeadingIsDrawn)
{
    hover ("Sample Gain", "Increase or decrease sample gain.");
    const auto image = wrapper.createComponentSnapshot (wrapper.getLocalBounds());
    EXPECT_FALSE (view().isScrolling());
    steps (200);
    EXPECT_EQ (view().getScrollOffset(), 0.0f);
    EXPECT_EQ (image.getPixelAt (10, wrapper.getHeight() - 2).getARGB(), QuickHelpWrapper::bandColour);

    bool headingInk = false, titleInk = false;
    // The title is looked for in the same window shifted by 12 and 24, so x 33 to 211 and y 41 to
    // 60, which ends just above the view's top at 61.
    for (int x = 21; x < 200; ++x)
        for (int y = 17; y < 37; ++y)
        {
            headingInk = headingInk || image.getPixelAt (x, y).getRed() > 0x30;
            titleInk = titleInk || image.getPixelAt (x + 12, y + 24).getRed() > 0xc0;
        }
    EXPECT_TRUE (headingInk);
    EXPECT_TRUE (titleInk);
}

} // namespace vexa
