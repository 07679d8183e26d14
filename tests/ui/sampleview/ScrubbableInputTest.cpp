/*
 * These tests drive a numeric input that is changed by dragging, wheel, Alt-click or typing, and
 * check what its owner receives. The Field helper plays the owner: it holds the number, feeds it
 * to the control through getValue and takes changes back through valueChanged, counting them and
 * the finished edits. Synthetic mouse events go straight to the control's handlers, so no real
 * pointer or window is involved. A drag needs a press first, and typing needs a double-click first
 * to open the editor. The last test checks the text format by itself.
 */
#include "support/TestHelpers.h"
#include "ui/sampleview/LevelScrub.h"
#include "ui/sampleview/ScrubbableInput.h"
#include "ui/sampleview/TransposeScrub.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vexa
{

namespace
{
    // Only y varies, as the drags under test are vertical. The press position passed along equals
    // the current one, so an event carries no drag distance; the control has to work out the
    // movement from one event to the next.
    juce::MouseEvent event (juce::Component& c, float y, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> at { 5.0f, y };
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, at, now, clicks, false };
    }

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // A field over a plain value, as an owner configures one.
    struct Field
    {
        float value = 0.0f;
        int changes = 0;
        int finished = 0;
        std::vector<float> received;
        ScrubbableInput input;

        // The callbacks capture this, so a Field must stay where it was built and not be copied or
        // moved. Limits and callbacks are in place before init() is called.
        explicit Field (float start = 0.0f, float lo = -12.0f, float hi = 12.0f)
            : value (start)
        {
            input.minimum = lo;
            input.maximum = hi;
            input.defaultValue = 0.0f;
            input.resetToDefaultEnabled = true;
            input.getValue = [this]
            { return value; };
            input.valueChanged = [this] (float v)
            {
                value = v;
                // Keeping each value lets a test check the whole sequence and not just where it
                // ended.
                received.push_back (v);
                ++changes;
            };
            input.valueToText = [] (float v)
            { return TransposeScrub::toText (v); };
            input.editFinished = [this]
            { ++finished; };
            input.setTopLeftPosition (20, 3);
            input.init();
        }

        // Leaves the button held, so a test can go on with more mouseDrag calls; the release is up
        // to the test.
        void drag (float fromY, float toY, juce::ModifierKeys mods = left)
        {
            input.mouseDown (event (input, fromY, mods));
            input.mouseDrag (event (input, toY, mods));
        }

        void wheel (float dx, float dy, juce::ModifierKeys mods = {})
        {
            juce::MouseWheelDetails details {};
            details.deltaX = dx;
            details.deltaY = dy;
            input.mouseWheelMove (event (input, 5.0f, mods), details);
        }

        // Opens the editor with a double-click release, then calls the Return handler directly, so
        // no keyboard focus is needed.
        void typeAndReturn (const juce::String& text)
        {
            input.mouseUp (event (input, 5.0f, left, 2));
            input.getEditor().setText (text, false);
            input.getEditor().onReturnKey();
        }
    };
}

TEST (ScrubbableInput, DragMovesOneUnitPer25PixelsUpwardAndStopsAtTheLimits)
{
    Field field;
    // 50 px up at 25 px a unit gives +2.
    field.drag (100.0f, 50.0f);
    EXPECT_FLOAT_EQ (field.value, 2.0f);

    // Beyond the top the value stays at the limit; reversing leaves it at once.
    field.input.mouseDrag (event (field.input, -1000.0f, left));
    EXPECT_FLOAT_EQ (field.value, 12.0f);
    // The move to -1000 was worth 42 units and was cut to 12. Coming back 25 px gives 11 at once,
    // so the surplus must not be stored and worked off first.
    field.input.mouseDrag (event (field.input, -975.0f, left));
    EXPECT_FLOAT_EQ (field.value, 11.0f);

    field.input.mouseUp (event (field.input, -975.0f, left));
    EXPECT_EQ (field.finished, 1);
    // Without a press the drag timer is off: a drag changes nothing.
    field.input.mouseDrag (event (field.input, -2000.0f, left));
    EXPECT_FLOAT_EQ (field.value, 11.0f);
}

TEST (ScrubbableInput, ShiftHandsTheOwnerWholeNumbersWhileTheWorkingValueKeepsItsFraction)
{
    Field field;
    const auto shift = left.withFlags (juce::ModifierKeys::shiftModifier);
    field.drag (100.0f, 90.0f, shift); // +0.4
    // 10 px are 0.4 units, which round to 0 for the owner. The 0.4 has to survive inside the
    // control, or the next 5 px would give 0.2 and never reach 1.
    EXPECT_FLOAT_EQ (field.value, 0.0f);
    field.input.mouseDrag (event (field.input, 85.0f, shift)); // +0.6
    EXPECT_FLOAT_EQ (field.value, 1.0f);
    field.input.mouseDrag (event (field.input, 85.0f, left)); // Shift released
    // The pointer did not move between the last two events, yet the owner now gets the unrounded
    // 0.6. The tolerance allows for adding up float steps.
    EXPECT_NEAR (field.value, 0.6f, 1e-5f);
}

TEST (ScrubbableInput, AltClickResetsOnlyWhenAllowedAndStartsNoDrag)
{
    Field field (5.0f);
    const auto alt = left.withFlags (juce::ModifierKeys::altModifier);
    field.input.mouseDown (event (field.input, 100.0f, alt));
    EXPECT_FLOAT_EQ (field.value, 0.0f);
    // 50 px up would add 2 if the Alt press had begun a drag.
    field.input.mouseDrag (event (field.input, 50.0f, alt));
    EXPECT_FLOAT_EQ (field.value, 0.0f) << "no drag follows a reset";
    field.input.mouseUp (event (field.input, 50.0f, alt));

    field.value = 5.0f;
    field.input.resetToDefaultEnabled = false;
    // With the reset switched off, 25 px up adds 1 to 5 although Alt is held.
    field.drag (100.0f, 75.0f, alt);
    EXPECT_FLOAT_EQ (field.value, 6.0f) << "an ordinary drag";
}

TEST (ScrubbableInput, WheelStepsByItsStepShiftUsesTheHorizontalDeltaAndABurstStaysInRange)
{
    Field field;
    field.input.wheelStep = 0.01f;
    // Just the sign of the delta counts here: 0.2 moves one step up, -0.5 one step down, and 0
    // none.
    field.wheel (0.0f, 0.2f);
    EXPECT_FLOAT_EQ (field.value, 0.01f);
    field.wheel (0.0f, -0.5f);
    EXPECT_FLOAT_EQ (field.value, 0.0f);
    field.wheel (0.0f, 0.0f);
    EXPECT_FLOAT_EQ (field.value, 0.0f);
    // With Shift the value moves by the horizontal delta itself, 0.5, and not by the 0.01 step.
    field.wheel (0.5f, 0.0f, juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (field.value, 0.5f);
    EXPECT_EQ (field.finished, 0) << "the wheel does not end an edit";

    field.input.wheelStep = 1.0f;
    for (int i = 0; i < 1000; ++i)
        field.wheel (0.0f, 1.0f);
    EXPECT_FLOAT_EQ (field.value, 12.0f);
    for (int i = 0; i < 1000; ++i)
        field.wheel (0.0f, -1.0f);
    EXPECT_FLOAT_EQ (field.value, -12.0f);
    // A value that overshot and was corrected later would pass the two checks above, so each one
    // handed over is checked too.
    for (const auto v : field.received)
        ASSERT_TRUE (v >= -12.0f && v <= 12.0f);
}

TEST (ScrubbableInput, DoubleClickOpensThePlainNumberAndTypedEntriesAreClamped)
{
    Field field (1.5f);
    field.input.mouseUp (event (field.input, 5.0f, left, 2));
    ASSERT_TRUE (field.input.isEditing());
    EXPECT_TRUE (field.input.getEditor().isVisible());
    EXPECT_EQ (field.input.getEditor().getText(), "1.50") << "not the shown +1:50";

    field.input.getEditor().setText ("3.5", false);
    field.input.getEditor().onReturnKey();
    EXPECT_FALSE (field.input.isEditing());
    EXPECT_FLOAT_EQ (field.value, 3.5f);
    EXPECT_EQ (field.finished, 1);

    field.input.mouseUp (event (field.input, 5.0f, left, 2));
    field.input.getEditor().setText ("7", false);
    field.input.getEditor().onEscapeKey();
    EXPECT_FALSE (field.input.isEditing());
    EXPECT_FLOAT_EQ (field.value, 3.5f) << "Escape commits nothing";

    // Text without a number counts as 0, and so do "nan" and "inf", while an overflowing number
    // goes to the limit on its side. Leading space and trailing letters are ignored.
    const struct
    {
        const char* typed;
        float expected;
    } cases[] = {
        { "abc", 0.0f },
        { "", 0.0f },
        { "1e999", 12.0f },
        { "-1e999", -12.0f },
        { "-0", 0.0f },
        { "nan", 0.0f },
        { "+13", 12.0f },
        { "12.999", 12.0f },
        { "20", 12.0f },
        { " 2.25x", 2.25f },
        { "-3.75", -3.75f },
        { "inf", 0.0f },
    };
    for (const auto& c : cases)
    {
        // Starting from 5, which no case expects, shows that the entry set the result and that it
        // was not merely left unchanged.
        field.value = 5.0f;
        field.typeAndReturn (c.typed);
        EXPECT_FLOAT_EQ (field.value, c.expected) << c.typed;
        // -0 compares equal to 0, so the check above cannot tell them apart; the sign bit can.
        EXPECT_FALSE (std::signbit (field.value) && field.value == 0.0f) << c.typed << " shows -0";
    }
    field.value = 0.0f;
    field.typeAndReturn ("-0");
    EXPECT_EQ (field.input.getText(), "0:00");
}

TEST (ScrubbableInput, ABadEntryYieldsTheMinimumWhenZeroLiesBelowIt)
{
    Field field (5.0f, 2.0f, 8.0f);
    // The bad entry reads as 0, which is then clamped into 2 to 8.
    field.typeAndReturn ("abc");
    EXPECT_FLOAT_EQ (field.value, 2.0f);
}

TEST (ScrubbableInput, ADisabledFieldIgnoresPressDragDoubleClickAndWheelAndDrawsGrey)
{
    Field field (1.0f);
    juce::Component parent;
    parent.setSize (100, 30);
    parent.addAndMakeVisible (field.input);
    field.input.setEnabled (false);

    // 100 px up would add 4 if the field were enabled.
    field.drag (100.0f, 0.0f);
    field.input.mouseUp (event (field.input, 5.0f, left, 2));
    field.wheel (0.0f, 1.0f);
    EXPECT_FLOAT_EQ (field.value, 1.0f);
    EXPECT_FALSE (field.input.isEditing());
    EXPECT_EQ (field.changes, 0);

    const auto image = field.input.createComponentSnapshot (field.input.getLocalBounds(), true, 1.0f);
    // The 1.5-pixel underline covers most of row 12.
    const auto underline = image.getPixelAt (field.input.getWidth() / 2, 12);
    // The line is blended at its edge, so the row is required to be more than half opaque and not
    // solid.
    EXPECT_GT (underline.getAlpha(), 0x80);
    for (const auto channel : { underline.getRed(), underline.getGreen(), underline.getBlue() })
        EXPECT_NEAR (channel, 0x99, 2);
}

TEST (ScrubbableInput, TheControlFitsItsTextAndKeepsItsLeftEdge)
{
    Field field (1.0f);
    const auto narrow = field.input.getWidth();
    EXPECT_EQ (field.input.getHeight(), ScrubbableInput::height);
    EXPECT_GT (narrow, 0);
    field.value = -11.0f;
    // The value was changed behind the control's back, so it must be told to measure the text
    // again. "-11:00" is longer than "+1:00", and the extra width goes to the right.
    field.input.refresh();
    EXPECT_GT (field.input.getWidth(), narrow);
    EXPECT_EQ (field.input.getX(), 20);
}

TEST (ScrubbableInput, SemitonesAndCentsText)
{
    // The digits after the colon are hundredths of a semitone, and positive values get a plus
    // sign. -0.001 rounds to no cents, so it must lose its minus as well.
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        { 1.5f, "+1:50" },
        { 0.0f, "0:00" },
        { -0.25f, "-0:25" },
        { 12.0f, "+12:00" },
        { 0.5f, "+0:50" },
        { -0.0f, "0:00" },
        { -0.001f, "0:00" },
        { -12.0f, "-12:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransposeScrub::toText (c.value), c.text) << c.value;
}

} // namespace vexa
