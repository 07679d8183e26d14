/*
 * These tests check the notice shown when mismatched instances run together: its wording for each
 * host, its layout and its painting. The host flags are set first and decide which advice follows
 * the general text. Layout is checked through the area getters after setBounds, and painting by
 * searching those areas of a snapshot for pixels of a given colour.
 */
#include "ui/shell/InstanceError.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // The texts are spelled out here and not taken from the class, so a change of wording there
    // makes the test fail.
    const juce::String body = "You should not mix versions of the Tonalith.\n"
                              "eg. do not run the stand alone and a plugin at the same time.";
    const juce::String bitwig = "In Bitwig you must also use the correct setting.  Using the \"By manufacturer\" "
                                "or \"By plug-in\" plug-in hosting mode is recommended for Tonalith.";
    const juce::String reaper = "In Reaper you must also use the correct setting.  Disable bridging/firewalling "
                                "for Tonalith is recommended.";

    // Tells whether at least one pixel in the area passes the test, stopping at the first. The
    // area is cut to the image, so one that lies wholly outside gives false.
    bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;

        return false;
    }

    bool isWhitish (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
    // The green range sets the orange apart from white text, and the red limit from the dark
    // background.
    bool isWarningOrange (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 40 && c.getGreen() < 100 && c.getBlue() < 30; }
}

TEST (InstanceError, ShowsTheHostsAdviceOnALineOfItsOwn)
{
    struct Case { bool bitwig; bool reaper; juce::String expected; };
    // The last row fixes the precedence: with both flags set, just the Bitwig advice is shown.
    const Case cases[] = {
        { false, false, body },
        { true,  false, body + "\n" + bitwig },
        { false, true,  body + "\n" + reaper },
        { true,  true,  body + "\n" + bitwig },
    };

    for (const auto& c : cases)
    {
        InstanceError notice;
        notice.setBitwig (c.bitwig);
        notice.setReaper (c.reaper);
        EXPECT_EQ (notice.getBodyText(), c.expected) << c.bitwig << c.reaper;
    }

    EXPECT_EQ (juce::String (InstanceError::heading), "Instance type mismatch.");
    // The two spaces after the full stop are part of the expected text; these lines guard the
    // constants above against being tidied.
    EXPECT_TRUE (bitwig.contains ("setting.  Using"));
    EXPECT_TRUE (reaper.contains ("setting.  Disable"));
}

TEST (InstanceError, LaysItselfOutAroundTheMiddleOfTheEditor)
{
    InstanceError notice;
    notice.setBounds (0, 0, 1080, 648);

    // The middle of the editor is (540, 324), so a logo 200 px wide starts at x 440. The heading
    // area spans the full height, which centres its text on y 324, and the body starts 30 px below
    // that and runs to the bottom edge.
    EXPECT_EQ (notice.getLogoBounds(), juce::Rectangle<int> (440, 69, 200, 200));
    EXPECT_EQ (notice.getWarningIconArea(), juce::Rectangle<int> (436, 309, 28, 28));
    EXPECT_EQ (notice.getHeadingArea(), juce::Rectangle<int> (38, 0, 1042, 648));
    EXPECT_EQ (notice.getBodyArea(), juce::Rectangle<int> (385, 354, 348, 294));

    ASSERT_EQ (notice.getNumChildComponents(), 1);
    EXPECT_TRUE (notice.getChildComponent (0)->isVisible());
    EXPECT_EQ (notice.getChildComponent (0)->getBounds(), notice.getLogoBounds());

    // Narrower than the text margin: nothing negative, nothing to draw into.
    notice.setBounds (0, 0, 20, 10);
    // The left margin of 38 px is cut to the width of 20, which leaves a width of 0 and not -18.
    EXPECT_EQ (notice.getHeadingArea(), juce::Rectangle<int> (20, 0, 0, 10));
    EXPECT_TRUE (notice.getBodyArea().isEmpty());
}

TEST (InstanceError, PaintsTheWarningHeadingAndBodyOnItsDarkBackground)
{
    InstanceError notice;
    // The Reaper advice makes the body longer, so there is text further down the column to look
    // for.
    notice.setReaper (true);
    notice.setBounds (0, 0, 1080, 648);

    const auto image = notice.createComponentSnapshot (notice.getLocalBounds(), true, 1.0f);

    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff171717u);
    EXPECT_EQ (image.getPixelAt (1070, 640).getARGB(), 0xff171717u);
    EXPECT_TRUE (anyPixel (image, notice.getWarningIconArea(), isWarningOrange));
    // This band lies above the logo, which starts at y 69. Finding no orange there shows that the
    // icon is drawn in its place and is not a wash over the notice.
    EXPECT_FALSE (anyPixel (image, { 0, 0, 1080, 60 }, isWarningOrange));

    // The heading sits centred on the middle line, right of the icon.
    EXPECT_TRUE (anyPixel (image, { 470, 314, 150, 20 }, isWhitish));
    // The body, with the advice's wrapped lines, fills the column below it.
    EXPECT_TRUE (anyPixel (image, { 385, 354, 348, 16 }, isWhitish));
    EXPECT_TRUE (anyPixel (image, { 385, 400, 348, 30 }, isWhitish));
    // The body column runs from x 385 to 733. The strips on both sides must stay free of light
    // pixels, which shows that the text wraps inside it.
    EXPECT_FALSE (anyPixel (image, { 0, 354, 380, 294 }, isWhitish));
    EXPECT_FALSE (anyPixel (image, { 740, 354, 340, 294 }, isWhitish));
}

} // namespace vexa
