/*
 * Drives the editor's modal box through its whole life: layout, closing, callbacks, hosted content
 * and updates from a worker thread. A show comes first and setOnClose after it, because a show
 * drops the callback installed before. Closing by a button, a key or the backdrop sets a result, 1
 * for OK and 2 for Cancel, hides the box and runs the callback; the result is 0 while the box is
 * open. Button clicks are posted as messages, so the tests run the queue before they look at the
 * outcome.
 */
#include "ui/kit/Modals.h"

#include "support/TestHelpers.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

namespace
{
    struct ModalsTest : ::testing::Test
    {
        juce::Component editor;
        Modals modals;

        ModalsTest()
        {
            editor.setSize (1110, 648);
            editor.addChildComponent (modals);
            modals.setBounds (editor.getLocalBounds());
        }

        void showQuestion (int flags, const juce::String& body = "Really?")
        {
            modals.show ("Question", body, flags, true, {}, {}, Modals::defaultWidth, Modals::defaultMinHeight);
        }
    };
} // namespace

TEST_F (ModalsTest, TheBoxIsCentredAtItsWidthAndGrowsWithItsBodyUpToTheEditor)
{
    juce::String longBody;
    // A space after every seventh letter gives the text places to wrap, so it grows in height.
    for (int i = 0; i < 10000; ++i)
        longBody << juce::String::charToString ((juce::juce_wchar) ('a' + i % 26)) << (i % 7 == 0 ? " " : "");

    const struct
    {
        const char* what;
        int flags;
        juce::String body;
        bool bodyIsText;
        int expectedHeight; // -1: body height + OK height + 107
    } cases[] = {
        { "flags 0 and no body: the minimum", 0, {}, false, 195 },
        { "a short question", 0x3, "Remove it?", true, 195 },
        { "three lines", 0x3, "one\ntwo\nthree", true, 195 },
        { "twelve lines", 0x3, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12", true, -1 },
        { "10,000 characters: the editor's height", 0x13, longBody, true, 648 },
        { "emoji and right-to-left text", 0x3, juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), true, 195 },
    };

    for (const auto& c : cases)
    {
        modals.show ("Title", c.body, c.flags, c.bodyIsText, {}, {}, 540, 195);
        const auto box = modals.getBoxBounds();
        auto expected = c.expectedHeight;
        // This height depends on the font, so the bounds are compared with the height the box
        // itself reports. That it really exceeds 195 is checked after the loop.
        if (expected < 0)
            expected = juce::jmax (195, (int) modals.getBoxHeight());
        EXPECT_EQ (box.getHeight(), expected) << c.what;
        EXPECT_EQ (box.getWidth(), 540) << c.what;
        EXPECT_EQ (box.getX(), 1110 / 2 - 270) << c.what;
        // Integer division matters for odd heights: at 195 the top is 324 - 97 = 227, and at 648
        // it is 0.
        EXPECT_EQ (box.getY(), 648 / 2 - box.getHeight() / 2) << c.what;
        EXPECT_TRUE (modals.isVisible()) << c.what;

        // The rows with buttons have both of them, laid out from the right: in a box 195 high, OK
        // ends at x = 825 - 15 = 810 and y = 422 - 20 = 402, with Cancel 11 pixels to its left.
        if ((c.flags & Modals::okButtonFlag) != 0)
        {
            const auto& ok = modals.getOkButton();
            const auto& cancel = modals.getCancelButton();
            EXPECT_EQ (ok.getRight(), box.getRight() - 15) << c.what;
            EXPECT_EQ (ok.getBottom(), box.getBottom() - 20) << c.what;
            EXPECT_EQ (cancel.getRight(), ok.getX() - 11) << c.what;
            EXPECT_EQ (cancel.getY(), ok.getY()) << c.what;
            EXPECT_EQ (ok.getHeight(), 15) << c.what;
        }
        else
        {
            EXPECT_FALSE (modals.getOkButton().isVisible()) << c.what;
            EXPECT_FALSE (modals.getCancelButton().isVisible()) << c.what;
        }
    }

    // Twelve lines outgrow the minimum: their text height decides.
    showQuestion (0x3, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12");
    EXPECT_GT (modals.getBoxHeight(), 195);
}

TEST_F (ModalsTest, ReturnEscapeAndTheBackdropCloseOnlyWhenTheirFlagsAsk)
{
    const struct
    {
        const char* what;
        int flags;
        // Other values are key codes, passed straight to keyPressed.
        int key; // 0: a release on the backdrop; 1: a release inside the box
        int result;
    } cases[] = {
        { "Return without its flag", 0x3, juce::KeyPress::returnKey, 0 },
        { "Return is OK", 0x43, juce::KeyPress::returnKey, 1 },
        { "Escape without its flag", 0x3, juce::KeyPress::escapeKey, 0 },
        { "Escape is Cancel", 0x83, juce::KeyPress::escapeKey, 2 },
        { "another key", 0xC3, 'a', 0 },
        { "backdrop without its flag", 0x3, 0, 0 },
        { "backdrop is Cancel", 0x403, 0, 2 },
        { "inside the box never", 0x403, 1, 0 },
    };

    for (const auto& c : cases)
    {
        // Each row needs a new show: it opens the box again and sets the result back to 0, which
        // the rows that must not close rely on.
        showQuestion (c.flags);
        int calls = 0;
        bool okSeen = false;
        modals.setOnClose ([&] (bool ok, bool)
                           {
            ++calls;
            okSeen = ok; });

        // A key counts as handled only if it closes the box, so an unused Return or Escape is
        // reported as not consumed. The row with 'a' has both key flags set, to show that they
        // cover only their own keys.
        if (c.key == 0)
            test::releaseMouse (modals, { 5, 5 });
        else if (c.key == 1)
            test::releaseMouse (modals, modals.getBoxBounds().getCentre());
        else
            EXPECT_EQ (modals.keyPressed (juce::KeyPress (c.key), &modals), c.result != 0) << c.what;

        EXPECT_EQ (modals.getResult(), c.result) << c.what;
        EXPECT_EQ (modals.isVisible(), c.result == 0) << c.what;
        EXPECT_EQ (calls, c.result == 0 ? 0 : 1) << c.what;
        EXPECT_EQ (okSeen, c.result == 1) << c.what;
    }
}

TEST_F (ModalsTest, ACloseCallbackThatShowsTheNextBoxKeepsTheCallbackItInstalls)
{
    std::vector<juce::String> answers;
    showQuestion (0x103);
    // Switched off before the close, so that the callback receives false and writes "once".
    modals.getShowEveryTimeToggle().setToggleState (false, juce::dontSendNotification);
    modals.setOnClose ([&] (bool ok, bool everyTime)
                       {
        answers.push_back (juce::String ("first ") + (ok ? "ok" : "cancel") + (everyTime ? " every" : " once"));
        // This show drops the callback that is running at this moment. The closure still uses its
        // captures on the next line, so the box must keep it alive until it returns.
        showQuestion (0x3, "And this?");
        // The close in progress must not clear this callback once the outer one returns, or the
        // second answer would be lost. The inner closure refers to the test's own vector, which
        // outlives both.
        modals.setOnClose ([&] (bool secondOk, bool)
                           { answers.push_back (juce::String ("second ") + (secondOk ? "ok" : "cancel")); }); });

    modals.getOkButton().triggerClick();
    test::flushMessages();
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0], "first ok once") << "the tick box reaches the caller";
    EXPECT_TRUE (modals.isVisible()) << "the next box shows";
    EXPECT_EQ (modals.getResult(), 0);

    modals.getCancelButton().triggerClick();
    test::flushMessages();
    ASSERT_EQ (answers.size(), 2u);
    EXPECT_EQ (answers[1], "second cancel");
    EXPECT_EQ (modals.getResult(), 2);

    // A kept callback runs on every close until a show removes it.
    int kept = 0;
    showQuestion (0x3);
    modals.setOnClose ([&] (bool, bool)
                       {
        ++kept;
        if (kept == 1)
            showQuestion (0x3); },
                       true);
    // Both clicks are posted before either runs. The first closes the box, and its callback shows
    // a new one; the second closes that one, which has no callback, so the count stays at 1.
    modals.getOkButton().triggerClick();
    modals.getOkButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (kept, 1) << "the show inside the callback removed it";
}

TEST_F (ModalsTest, QuestionsAreAnsweredOnceThroughTheBox)
{
    std::vector<bool> answers;
    Question question;
    question.title = "Delete?";
    question.body = "Gone for good.";
    question.onClose = [&] (bool ok)
    { answers.push_back (ok); };

    // Asked through the QuestionBox interface, as a caller that does not know Modals would do.
    QuestionBox& box = modals;
    box.ask (question);
    EXPECT_TRUE (modals.isVisible());
    EXPECT_TRUE (modals.getOkButton().isVisible());
    modals.getOkButton().triggerClick();
    // The second click arrives after the box has closed and must not answer again.
    modals.getOkButton().triggerClick();
    test::flushMessages();
    ASSERT_EQ (answers, std::vector<bool> { true });

    box.ask (question);
    // Holds whichever way the question's default flags are set. If Escape closed the box, it gave
    // the answer false and the Cancel click adds nothing; if not, the click gives it. Both ways
    // leave exactly two answers.
    EXPECT_TRUE (modals.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &modals)
                 == ((question.flags & Modals::escapeIsCancel) != 0));
    modals.getCancelButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (answers, (std::vector<bool> { true, false }));
}

TEST_F (ModalsTest, ContentStaysWithKeepContentAndIsRemovedButNotDeletedOtherwise)
{
    // Lives on the stack and stays owned by the test, so the box may only detach it: deleting it
    // would be undefined behaviour.
    juce::Component content;
    content.setSize (300, 120);
    bool closedOk = false;
    modals.showComponent ("Content", &content, 0x3, 540, 195);
    EXPECT_EQ (content.getParentComponent(), &modals);
    // Content of 120 plus an OK button of 15 plus 107 makes 242, above the minimum of 195.
    EXPECT_EQ (modals.getBoxHeight(), 120 + 15 + 107);
    EXPECT_EQ (content.getPosition(), modals.getBoxBounds().getPosition() + juce::Point<int> (15, 57));

    // A show normally takes the content out; the flag lets the title and buttons change around it.
    modals.show ("Still there", {}, 0x3 | Modals::keepContent, false, {}, {}, 540, 195);
    EXPECT_EQ (modals.getContent(), &content);

    modals.setOnClose ([&] (bool ok, bool)
                       {
        closedOk = ok;
        EXPECT_EQ (content.getParentComponent(), nullptr) << "removed before the callback"; });
    modals.getOkButton().triggerClick();
    test::flushMessages();
    EXPECT_TRUE (closedOk);
    EXPECT_EQ (modals.getResult(), 1);
    EXPECT_EQ (modals.getContent(), nullptr);

    modals.showComponent ("Again", &content, 0x3, 540, 195);
    // Here the box is replaced without being closed and without keepContent, so the show itself
    // has to detach the content.
    modals.show ("Replaced", "plain", 0x1, true, {}, {}, 540, 195);
    EXPECT_EQ (content.getParentComponent(), nullptr);
    EXPECT_EQ (modals.getContent(), nullptr);
}

TEST_F (ModalsTest, ATitleSetOnAWorkerReachesTheScreenOnTheNextTick)
{
    modals.show ("Scanning", {}, Modals::progressBarFlag | Modals::cancelButtonFlag, false, {}, {}, 540, 195);

    // Set by the worker after its last write and read by the message loop, hence atomic.
    std::atomic<bool> done { false };
    std::thread worker ([this, &done]
                        {
        for (int i = 0; i <= 1000; ++i)
        {
            modals.setProgress (i / 1000.0);
            modals.setTitleText ("Scanning " + juce::String (i));
        }
        done = true; });
    // The box's timer and a paint read the title while the worker writes it.
    test::runMessageLoopUntil ([&]
                               {
        // Paints on the message thread at each check, so that reads of the title overlap the
        // worker's writes.
        modals.createComponentSnapshot (modals.getBoxBounds(), false);
        return done.load(); });
    // The join comes before any fatal check, since destroying a thread that is still joinable ends
    // the process.
    worker.join();
    modals.setTitleText ("Scanning 1000");

    static_assert (Modals::timerIntervalMs <= 100, "a worker's title shows on the next tick");
    // What was set reaches the screen in a later step, so the shown values can only be compared
    // once no change is pending.
    ASSERT_TRUE (test::runMessageLoopUntil ([this]
                                            { return ! modals.hasPendingChange(); },
                                            test::generousWaitMs));
    EXPECT_EQ (modals.getTitleText(), "Scanning 1000");
    EXPECT_DOUBLE_EQ (modals.getProgress(), 1.0);
    // getProgress gives the value that was set, while this one has passed through the tick.
    EXPECT_DOUBLE_EQ (modals.getShownProgress(), 1.0) << "the bar shows the worker's last value";

    const auto image = modals.createComponentSnapshot (modals.getBoxBounds(), false);
    // Even at full progress, the pixel 5 from the right edge at half height keeps the box's grey.
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 5, image.getHeight() / 2).getARGB(), Modals::boxColour);
}

TEST_F (ModalsTest, TheBackdropDarkensTheEditorAndTheBoxIsItsOwnGrey)
{
    showQuestion (0x13);
    const auto image = modals.createComponentSnapshot (modals.getLocalBounds(), false);
    const auto backdrop = image.getPixelAt (3, 3);
    // The snapshot holds the modal component without the editor beneath, so the pixel is the
    // backdrop's own: black with an alpha of 0.666 * 255, rounded to 170.
    EXPECT_EQ (backdrop.getAlpha(), (juce::uint8) juce::roundToInt (0.666f * 255.0f));
    EXPECT_EQ (backdrop.getRed(), 0);
    const auto box = modals.getBoxBounds();
    // Four pixels from the right edge is within the 15 pixel margin, clear of the body and the
    // buttons.
    EXPECT_EQ (image.getPixelAt (box.getRight() - 4, box.getY() + 60).getARGB(), Modals::boxColour);
}

} // namespace vexa
