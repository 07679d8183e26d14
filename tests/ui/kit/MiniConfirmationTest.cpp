/*
 * Places a small yes/no box beside an anchor component and follows how it is answered. The fixture
 * nests the anchor, chip, in a panel inside the editor, so the box must convert the anchor's
 * position through two parents. ask shows the box and then installs a callback that hides it and
 * records the answer, so both the visibility and the answers tell whether the callback ran.
 */
#include "ui/kit/MiniConfirmation.h"

#include "support/TestHelpers.h"
#include "ui/support/MouseEvents.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct MiniConfirmationTest : ::testing::Test
    {
        juce::Component editor, panel;
        // Held by pointer so that a test can delete the anchor while the box still shows.
        std::unique_ptr<juce::Component> chip = std::make_unique<juce::Component>();
        MiniConfirmation box;
        std::vector<std::pair<bool, bool>> answers;

        MiniConfirmationTest()
        {
            editor.setSize (1110, 648);
            editor.addAndMakeVisible (panel);
            panel.setBounds (300, 200, 400, 300);
            panel.addAndMakeVisible (*chip);
            chip->setBounds (50, 100, 60, 20);
            editor.addChildComponent (box);
            // The component covers the whole editor and draws the box in a part of it, so a click
            // beside the box still reaches it.
            box.setBounds (editor.getLocalBounds());
        }

        void ask()
        {
            box.show ("Remove tag from sample?", { 151, 51 }, chip.get());
            box.setCallback ([this] (bool yes, bool alwaysAsk)
                             {
                box.hide();
                answers.push_back ({ yes, alwaysAsk }); });
        }
    };
} // namespace

TEST_F (MiniConfirmationTest, TheBoxSitsAboveTheLeftOfItsAnchorWithItsButtonsAtTheBottomRight)
{
    ask();
    EXPECT_TRUE (box.isVisible());
    // The chip's right edge is at 300 + 110 = 410, its top at 200 + 100 = 300.
    EXPECT_EQ (box.getBoxBounds(), juce::Rectangle<int> (410 - 151, 300 - 51, 150, 50));
    EXPECT_EQ (box.getYesButton().getBounds(), juce::Rectangle<int> (150 - 66, 50 - 23, 27, 17));
    EXPECT_EQ (box.getNoButton().getBounds(), juce::Rectangle<int> (150 - 33, 50 - 23, 27, 17));
    EXPECT_EQ (box.getText(), "Remove tag from sample?");

    // The snapshot starts at the box's corner, so the points below are relative to it: { 86, 35 }
    // is 2 pixels into the Yes button.
    const auto image = box.createComponentSnapshot (box.getBoxBounds(), false);
    const struct
    {
        juce::Point<int> at;
        juce::uint32 colour;
    } pixels[] = { { { 3, 40 }, 0xff525252 }, { { 150 - 66 + 2, 50 - 23 + 8 }, 0xff014bff }, { { 150 - 33 + 2, 50 - 23 + 8 }, 0xff7f7f7f } };
    for (const auto& p : pixels)
        EXPECT_EQ (image.getPixelAt (p.at.x, p.at.y).getARGB(), p.colour) << p.at.toString();

    // The editor resized: the box stays beside the chip.
    panel.setTopLeftPosition (100, 100);
    // Moving the panel does not resize the box's component; these new bounds do. The chip's right
    // edge is now at 100 + 110 = 210 and its top at 200.
    box.setBounds (0, 0, 900, 600);
    EXPECT_EQ (box.getBoxBounds().getPosition(), juce::Point<int> (210 - 151, 200 - 51));
}

TEST_F (MiniConfirmationTest, YesNoAndALeftClickOutsideAnswerARightClickDoesNot)
{
    const struct
    {
        const char* what;
        int action; // 0 yes, 1 no, 2 left click outside, 3 right click outside
        std::vector<std::pair<bool, bool>> expected;
    } cases[] = {
        { "yes", 0, { { true, true } } },
        { "no", 1, { { false, true } } },
        { "outside", 2, { { false, true } } },
        { "right click outside", 3, {} },
    };
    for (const auto& c : cases)
    {
        // The rows share one fixture, so the answers of the row before have to go.
        answers.clear();
        ask();
        if (c.action == 0)
            box.getYesButton().triggerClick();
        else if (c.action == 1)
            box.getNoButton().triggerClick();
        else
            test::releaseMouse (box, { 5, 5 },
                                c.action == 2 ? juce::ModifierKeys::leftButtonModifier
                                              : juce::ModifierKeys::rightButtonModifier);
        // triggerClick only posts a message; the click arrives when the queue is run.
        test::flushMessages();
        EXPECT_EQ (answers, c.expected) << c.what;
        // A row that expects no answer also expects the box to stay open.
        EXPECT_EQ (box.isVisible(), c.expected.empty()) << c.what;
    }
}

TEST_F (MiniConfirmationTest, AnAnchorThatWentLeavesTheBoxWhereItWas)
{
    ask();
    const auto where = box.getBoxBounds();
    chip.reset();
    // The resize asks for a new place after the chip was deleted, so the box must notice that its
    // anchor is gone and keep its position.
    box.setBounds (0, 0, 1000, 600);
    EXPECT_EQ (box.getBoxBounds(), where);
}

} // namespace vexa
