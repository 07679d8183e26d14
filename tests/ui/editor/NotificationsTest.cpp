/*
 * Drives the toast stack by hand: a test shows messages, advances them with direct step() calls
 * and then checks state, position and text, so no test has to wait out the real display time.
 * Mouse releases take effect at the next step, while button clicks travel through the message loop
 * and need a flush before their answers can be read. The fixture holds the panel and the recorded
 * answers that the tests share.
 */
#include "ui/editor/Notifications.h"

#include "support/TestHelpers.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct NotificationsTest : ::testing::Test
    {
        Notifications notifications;

        // The width fixes the resting place: a toast is 310 wide, so it comes to rest at x = 1110
        // - 310 = 800.
        NotificationsTest() { notifications.setSize (1110, 648); }

        // With the default flags the toast neither closes by itself nor has buttons, although the
        // button texts are filled in regardless.
        ToastMessage toast (const juce::String& text, int type = ToastMessage::information, int flags = 0)
        {
            ToastMessage message;
            message.text = text;
            message.type = type;
            message.flags = flags;
            message.firstButtonText = "Yes";
            message.secondButtonText = "No";
            return message;
        }

        void steps (int count)
        {
            for (int i = 0; i < count; ++i)
                notifications.step();
        }

        // The refresh question with Yes and No; answers are recorded.
        ToastMessage askRefresh()
        {
            // Fifteen steps bring the toast to rest before the caller clicks anything. The message
            // is returned so that a test can show the very same question again.
            auto message = toast ("Refresh?", ToastMessage::warning, ToastMessage::firstButtonFlag | ToastMessage::secondButtonFlag);
            message.onAnswer = [this] (const juce::String& text)
            { answers.push_back (text); };
            notifications.showToast (message);
            steps (15);
            return message;
        }

        std::vector<juce::String> answers;

        // Toasts are indexed in the order they were shown. An index past the end throws, and the
        // reference must not be used once its toast has been removed.
        Notifications::Toast& at (size_t index) { return *notifications.getToasts().at (index); }
    };
} // namespace

TEST_F (NotificationsTest, ToastsStackFromTheTopRightInTheirTypesColours)
{
    const struct
    {
        int type;
        juce::uint32 colour;
    } cases[] = {
        { 0, 0xff014bff },
        { ToastMessage::information, 0xff014bff },
        { ToastMessage::success, 0xff20bf00 },
        { ToastMessage::warning, 0xffff9203 },
        { ToastMessage::error, 0xffff4203 },
    };
    // Type and colour go into the text to tell the rows apart, because showing a text that is
    // already up restarts its toast instead of adding another.
    for (const auto& c : cases)
        notifications.showToast (toast ("Toast " + juce::String (c.type) + juce::String (c.colour), c.type));

    // This is x = 1100, so only the toast's outermost 10 pixels lie within the 1110 wide panel.
    EXPECT_EQ (at (0).getX(), 1110 - 310 + 300) << "a new toast starts outside";
    steps (15);

    auto y = 0;
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto& t = at (i);
        EXPECT_EQ (t.getState(), Notifications::Toast::waiting);
        EXPECT_EQ (t.getBounds(), juce::Rectangle<int> (1110 - 310, y, 310, t.getContentHeight() + 20)) << i;
        // Each toast is 20 taller than its content but the next starts only 10 below that content,
        // so neighbours overlap by 10: with a content height of 60, the first covers 0 to 80 and
        // the second starts at 70.
        y += t.getContentHeight() + 10;

        const auto image = t.createComponentSnapshot (t.getLocalBounds(), false);
        // The left 10 pixels are margin for the shadow, so x = 12 falls on the coloured edge and x
        // = 2 outside it.
        EXPECT_EQ (image.getPixelAt (12, t.getHeight() / 2).getARGB(), cases[i].colour) << i;
        EXPECT_EQ (image.getPixelAt (2, t.getHeight() / 2).getAlpha() < 255, true) << "only the shadow outside";
    }
}

TEST_F (NotificationsTest, AnAutomaticToastStaysTenSecondsThenSlidesOutAndGoes)
{
    notifications.showToast (toast ("Cannot transpose", ToastMessage::information, ToastMessage::autoCloseFlag));
    steps (15);
    ASSERT_EQ (at (0).getState(), Notifications::Toast::countingDown);
    // The boundary is checked from both sides: 249 further steps leave it counting, and the 250th
    // sends it out.
    steps (249);
    EXPECT_EQ (at (0).getState(), Notifications::Toast::countingDown);
    steps (1);
    EXPECT_EQ (at (0).getState(), Notifications::Toast::slidingOut);
    // The condition itself does the stepping, so the slide advances each time it is polled, with
    // messages delivered in between.
    ASSERT_TRUE (test::runMessageLoopUntil ([this]
                                            {
        notifications.step();
        return notifications.getToasts().empty(); }));
    EXPECT_EQ (notifications.getNumChildComponents(), 0);
}

TEST_F (NotificationsTest, AToastWithoutButtonsStaysUntilClickedAndOnlyALeftClickCloses)
{
    notifications.showToast (toast ("Click me"));
    // More steps than an automatic toast's whole countdown, so one that wrongly counted down would
    // have left by now.
    steps (300);
    ASSERT_EQ (at (0).getState(), Notifications::Toast::waiting);
    test::releaseMouse (at (0), { 50, 20 }, juce::ModifierKeys::rightButtonModifier);
    steps (1);
    EXPECT_EQ (at (0).getState(), Notifications::Toast::waiting);
    test::releaseMouse (at (0), { 50, 20 });
    steps (1);
    EXPECT_EQ (at (0).getState(), Notifications::Toast::slidingOut);
}

TEST_F (NotificationsTest, YesAndNoAreAnsweredOnceAndABodyClickDoesNothing)
{
    askRefresh();

    auto& t = at (0);
    EXPECT_EQ (t.getFirstButton().getRight() + 10, t.getSecondButton().getX());
    EXPECT_EQ (t.getSecondButton().getRight(), 290);
    EXPECT_EQ (t.getFirstButton().getBottom(), t.getContentHeight());
    test::releaseMouse (t, { 30, 20 });
    steps (1);
    EXPECT_EQ (t.getState(), Notifications::Toast::waiting);

    // triggerClick only posts the click, so all three are queued before the first is handled. That
    // first one disables the button and settles the answer, and the other two must add nothing.
    t.getFirstButton().triggerClick();
    t.getFirstButton().triggerClick();
    t.getSecondButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (answers, std::vector<juce::String> { "Yes" });
    EXPECT_FALSE (t.getFirstButton().isEnabled());
}

TEST_F (NotificationsTest, TheSameTextAgainRestartsTheToastWithLiveButtons)
{
    const auto message = askRefresh();
    at (0).getSecondButton().triggerClick();
    test::flushMessages();
    steps (3);
    ASSERT_EQ (at (0).getState(), Notifications::Toast::slidingOut);

    // Asked again while the answered one slides out: one toast, shown afresh.
    notifications.showToast (message);
    ASSERT_EQ (notifications.getToasts().size(), 1u);
    // Enough steps to slide back in, and for a leftover answer to show itself by sending the toast
    // away again.
    steps (40);
    auto& t = at (0);
    EXPECT_EQ (t.getState(), Notifications::Toast::waiting) << "the old answer does not send it away";
    EXPECT_EQ (t.getX(), 1110 - 310);
    EXPECT_TRUE (t.getFirstButton().isEnabled());
    t.getFirstButton().triggerClick();
    test::flushMessages();
    EXPECT_EQ (answers, (std::vector<juce::String> { "No", "Yes" }));

    // An automatic one counts down afresh.
    notifications.showToast (toast ("Again", ToastMessage::information, ToastMessage::autoCloseFlag));
    // These steps use up part of the countdown and also let the answered question slide out, which
    // is why a single toast is left at the end.
    steps (100);
    notifications.showToast (toast ("Again", ToastMessage::information, ToastMessage::autoCloseFlag));
    EXPECT_EQ (notifications.getToasts().back()->getCountdown(), Notifications::Toast::countdownTicks);
    EXPECT_EQ (notifications.getToasts().back()->getText(), "Again");
    EXPECT_EQ (notifications.getToasts().size(), 1u);
}

TEST_F (NotificationsTest, FiftyToastsInASecondAndOddTextsAllShowAndGo)
{
    juce::String longText;
    for (int i = 0; i < 1000; ++i)
        longText << "word" << i << ' ';
    const juce::String texts[] = { {}, longText, "line one\nline two\nline three", juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb6 \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85") };
    for (const auto& text : texts)
        notifications.showToast (toast (text, ToastMessage::success, ToastMessage::autoCloseFlag));
    for (int i = 0; i < 50; ++i)
        notifications.showToast (toast ("Toast " + juce::String (i), ToastMessage::information, ToastMessage::autoCloseFlag));
    // Four odd texts and fifty numbered ones: the empty text gets a toast too.
    EXPECT_EQ (notifications.getToasts().size(), 54u);
    EXPECT_GT (at (1).getContentHeight(), at (2).getContentHeight());

    // The limit makes a toast that never leaves fail the test instead of hanging it.
    for (int i = 0; i < 5000 && ! notifications.getToasts().empty(); ++i)
        notifications.step();
    EXPECT_TRUE (notifications.getToasts().empty());
}

TEST_F (NotificationsTest, WhenTheMiddleToastCollapsesTheNextMovesUp)
{
    for (const auto* text : { "one", "two", "three" })
        notifications.showToast (toast (text));
    steps (15);
    const auto firstY = at (2).getY();
    test::releaseMouse (at (1), { 50, 20 });
    // Stops at the very step that removes the middle toast, so the third must already have reached
    // its final place by then, with no jump left to make.
    for (int i = 0; i < 200 && notifications.getToasts().size() == 3; ++i)
        notifications.step();
    ASSERT_EQ (notifications.getToasts().size(), 2u);
    EXPECT_EQ (at (1).getText(), "three");
    EXPECT_LT (at (1).getY(), firstY);
    EXPECT_EQ (at (1).getY(), at (0).getContentHeight() + 10);
}

} // namespace vexa
