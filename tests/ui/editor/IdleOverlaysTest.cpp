#include "ui/kit/Modals.h"
#include "ui/editor/Notifications.h"

#include "support/TestHelpers.h"
#include "ui/support/PaintCounter.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using test::PaintCounter;

    // The overlay in a real window on the display, under the counter.
    struct IdleOverlaysTest : ::testing::Test
    {
        juce::Component window;
        PaintCounter counter;

        void host (juce::Component& overlay)
        {
            window.setBounds (20, 20, 1110, 648);
            overlay.setBounds (window.getLocalBounds());
            counter.setBounds (window.getLocalBounds());
            window.addAndMakeVisible (overlay);
            window.addAndMakeVisible (counter);
            test::putOnDesktop (window, 0);
            window.setVisible (true);
        }

        // The paints over a stretch of running message loop.
        int paintsDuring (int ms)
        {
            counter.paints = 0;
            test::runMessageLoopUntil ([]
                                       { return false; },
                                       ms);
            return counter.paints;
        }

        // Runs until a quiet stretch without paints (an animation ran out);
        // false when drawing never stopped.
        bool settle (int timeoutMs = test::generousWaitMs)
        {
            // Quiet means no paint across a stretch of loop and after every
            // repaint already asked for was carried out: on a loaded machine
            // the loop may not run at all for a while, which is not quiet.
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
            while (juce::Time::getMillisecondCounter() < deadline)
            {
                const auto before = counter.paints;
                test::runMessageLoopUntil ([]
                                           { return false; },
                                           200);
                test::flushMessages();
                if (auto* peer = window.getPeer())
                    peer->performAnyPendingRepaintsNow();
                if (counter.paints == before)
                    return true;
            }
            return false;
        }

        ~IdleOverlaysTest() override
        {
            window.removeFromDesktop();
            window.removeAllChildren();
        }
    };
} // namespace

TEST_F (IdleOverlaysTest, AToastThatStandsStillDrawsNothing)
{
    Notifications notifications;
    host (notifications);
    ToastMessage waiting;
    waiting.text = "The contents of one or more libraries has changed, would you like to refresh?";
    waiting.flags = ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag;
    waiting.firstButtonText = "Yes";
    waiting.secondButtonText = "No";
    notifications.showToast (waiting);
    ToastMessage countingDown;
    countingDown.text = "Library added.";
    countingDown.flags = ToastMessage::autoCloseFlag;
    notifications.showToast (countingDown);

    EXPECT_GT (paintsDuring (300), 0) << "sliding in";
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            {
        for (const auto& toast : notifications.getToasts())
            if (toast->getState() == Notifications::Toast::slidingIn)
                return false;
        return true; }));
    EXPECT_TRUE (settle());
    EXPECT_EQ (paintsDuring (600), 0) << "one waits, one counts down: neither moves";
}

TEST_F (IdleOverlaysTest, AModalBoxWhoseTitleAndProgressStayDrawsNothing)
{
    Modals modals;
    host (modals);
    const struct
    {
        const char* what;
        int flags;
        double progress;
    } cases[] = {
        { "a notice", Modals::okButtonFlag, 0.0 },
        { "a job part-way", Modals::progressBarFlag | Modals::cancelButtonFlag, 0.4 },
        { "a job at its start", Modals::progressBarFlag | Modals::cancelButtonFlag, 0.0 },
        { "a job at its end", Modals::progressBarFlag | Modals::cancelButtonFlag, 1.0 },
    };
    for (const auto& c : cases)
    {
        modals.show ("Adding library", "Scanning the folder for audio files.", c.flags, true, {}, {},
                     Modals::defaultWidth, Modals::defaultMinHeight);
        modals.setProgress (c.progress);
        // The bar first grows smoothly to its value.
        EXPECT_TRUE (settle()) << c.what << ": drawing never stopped";
        EXPECT_EQ (paintsDuring (600), 0) << c.what;
        EXPECT_NEAR (modals.getShownProgress(), c.progress, 1.0e-9) << c.what;

        modals.setTitleText ("Adding library: 12 files");
        EXPECT_GT (paintsDuring (300), 0) << c.what << ": a new title is drawn";
    }
    modals.hide();
}

} // namespace vexa
