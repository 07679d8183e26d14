/*
 * Checks the InstanceError notice on its own, without an editor: the text it builds from its host
 * flags, the areas it lays out and the pixels it paints. A test sets flags and bounds first and
 * then takes a snapshot. For the wording, the expected picture is drawn here with the areas the
 * notice itself reports, and the two pictures are compared pixel by pixel. Those areas are pinned
 * to fixed numbers in a separate test, since a wrong area would shift both pictures alike.
 */
#include "ui/editor/InstanceError.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexa
{

namespace
{
    const juce::String body = "You should not mix versions of the Tonalith.\n"
                              "eg. do not run the stand alone and a plugin at the same time.";
    const juce::String bitwig = "In Bitwig you must also use the correct setting.  Using the \"By manufacturer\" "
                                "or \"By plug-in\" plug-in hosting mode is recommended for Tonalith.";
    const juce::String reaper = "In Reaper you must also use the correct setting.  Disable bridging/firewalling "
                                "for Tonalith is recommended.";

    bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
    {
        // Clipping keeps the scan on real pixels. An area wholly outside the image becomes empty
        // and gives false.
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (test (image.getPixelAt (x, y)))
                    return true;

        return false;
    }

    // The limit of 200 lets in slightly blended glyph pixels, but not the background, whose
    // channels are 0x17 (23), nor the icon's orange with its low blue.
    bool isWhitish (juce::Colour c)
    {
        return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
    }

    // The notice's background with only the given heading and body drawn, as
    // the notice lays them out, to hold the notice's own picture against.
    juce::Image expectedText (const InstanceError& notice, const juce::String& heading, const juce::String& bodyText)
    {
        juce::Image image (juce::Image::ARGB, notice.getWidth(), notice.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff171717));
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (18.0f));
        // The heading area is as tall as the notice, so centring puts the line on the notice's
        // vertical middle.
        g.drawText (heading, notice.getHeadingArea(), juce::Justification::centred, true);

        juce::AttributedString text;
        text.append (bodyText, juce::Font(), juce::Colours::white);
        text.setJustification (juce::Justification::left);
        text.setWordWrap (juce::AttributedString::byWord);
        text.setLineSpacing (0.0f);

        const auto area = notice.getBodyArea();
        juce::TextLayout layout;
        // The line breaks depend on this width, so it has to be the notice's own body width or the
        // wrapped lines would not match.
        layout.createLayout (text, (float) area.getWidth());
        layout.draw (g, area.toFloat());
        return image;
    }

    // How many pixels of the area differ between the two pictures.
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        // Both pictures are read at the same coordinates, so they need the same size and origin. A
        // channel may be off by up to 8 without counting; 9 makes the pixel differ.
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // The channel values are widened to int before the subtraction, so a negative
                // difference reaches std::abs intact.
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);

                if (std::abs (p.getRed() - q.getRed()) > 8 || std::abs (p.getGreen() - q.getGreen()) > 8
                    || std::abs (p.getBlue() - q.getBlue()) > 8)
                    ++count;
            }

        return count;
    }
    bool isWarningOrange (juce::Colour c)
    {
        // The green range of 41 to 99 with blue below 30 keeps out both white text and the dark
        // grey background.
        return c.getRed() > 200 && c.getGreen() > 40 && c.getGreen() < 100 && c.getBlue() < 30;
    }
}

TEST (InstanceError, ShowsTheHostsAdviceOnALineOfItsOwn)
{
    struct Case
    {
        bool bitwig;
        bool reaper;
        juce::String expected;
    };
    // The last case sets both flags and expects Bitwig's advice alone, so Bitwig takes precedence
    // over Reaper.
    const Case cases[] = {
        { false, false, body },
        { true, false, body + "\n" + bitwig },
        { false, true, body + "\n" + reaper },
        { true, true, body + "\n" + bitwig },
    };

    for (const auto& c : cases)
    {
        // A new notice per case keeps the flags of one case out of the next.
        InstanceError notice;
        notice.setBitwig (c.bitwig);
        notice.setReaper (c.reaper);
        notice.setBounds (0, 0, 1080, 648);
        EXPECT_EQ (notice.getBodyText(), c.expected) << c.bitwig << c.reaper;

        // What it drew: the heading on its line right of the icon, the body in its column.
        const auto drawn = notice.createComponentSnapshot (notice.getLocalBounds(), true, 1.0f);
        const auto icon = notice.getWarningIconArea();
        // The heading area also spans the icon, which the expected picture does not contain, so
        // the comparison is cut to a strip beside it. With the icon ending at x 464, the strip
        // starts at 466, is 614 wide and covers y 312 to 335.
        const juce::Rectangle<int> headingLine (icon.getRight() + 2, 648 / 2 - 12, 1080 - icon.getRight() - 2, 24);
        const auto expected = expectedText (notice, "Instance type mismatch.", c.expected);
        EXPECT_EQ (differingPixels (drawn, expected, headingLine), 0) << c.bitwig << c.reaper;
        EXPECT_EQ (differingPixels (drawn, expected, notice.getBodyArea()), 0) << c.bitwig << c.reaper;

        // The comparison tells texts apart: another heading or advice would not pass.
        const auto other = expectedText (notice, "Instance type mismatch!", c.expected + "\n" + reaper);
        // A single changed character at the end of the heading has to be noticed, which shows the
        // tolerance is not too wide.
        EXPECT_GT (differingPixels (drawn, other, headingLine), 0);
        EXPECT_GT (differingPixels (drawn, other, notice.getBodyArea()), 0);
    }
}

TEST (InstanceError, LaysItselfOutAroundTheMiddleOfTheEditor)
{
    InstanceError notice;
    notice.setBounds (0, 0, 1080, 648);

    // The logo is centred on the full width, as 440 + 100 = 540. The heading and body are centred
    // on what remains right of a 38 pixel margin: 38 + 521 = 559 and 385 + 174 = 559.
    EXPECT_EQ (notice.getLogoBounds(), juce::Rectangle<int> (440, 69, 200, 200));
    EXPECT_EQ (notice.getWarningIconArea(), juce::Rectangle<int> (436, 309, 28, 28));
    EXPECT_EQ (notice.getHeadingArea(), juce::Rectangle<int> (38, 0, 1042, 648));
    EXPECT_EQ (notice.getBodyArea(), juce::Rectangle<int> (385, 354, 348, 294));

    // The logo is the one child component; the icon, heading and body are not children.
    ASSERT_EQ (notice.getNumChildComponents(), 1);
    EXPECT_TRUE (notice.getChildComponent (0)->isVisible());
    EXPECT_EQ (notice.getChildComponent (0)->getBounds(), notice.getLogoBounds());

    // Narrower than the text margin: nothing negative, nothing to draw into.
    notice.setBounds (0, 0, 20, 10);
    // The left edge stops at the width of 20 instead of the margin of 38, which leaves a width of
    // 0 while the height stays 10.
    EXPECT_EQ (notice.getHeadingArea(), juce::Rectangle<int> (20, 0, 0, 10));
    EXPECT_TRUE (notice.getBodyArea().isEmpty());
}

TEST (InstanceError, PaintsTheWarningHeadingAndBodyOnItsDarkBackground)
{
    InstanceError notice;
    // The Reaper advice makes the body long enough to reach the lower strip checked further down.
    notice.setReaper (true);
    notice.setBounds (0, 0, 1080, 648);

    const auto image = notice.createComponentSnapshot (notice.getLocalBounds(), true, 1.0f);

    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff171717u);
    EXPECT_EQ (image.getPixelAt (1070, 640).getARGB(), 0xff171717u);
    EXPECT_TRUE (anyPixel (image, notice.getWarningIconArea(), isWarningOrange));
    // This strip ends above the logo, which starts at y 69.
    EXPECT_FALSE (anyPixel (image, { 0, 0, 1080, 60 }, isWarningOrange));

    // The heading sits centred on the middle line, right of the icon.
    EXPECT_TRUE (anyPixel (image, { 470, 314, 150, 20 }, isWhitish));
    // The body, with the advice's wrapped lines, fills the column below it.
    EXPECT_TRUE (anyPixel (image, { 385, 354, 348, 16 }, isWhitish));
    EXPECT_TRUE (anyPixel (image, { 385, 400, 348, 30 }, isWhitish));
    // The body column runs from x 385 to 733, so these two strips start or end a few pixels
    // outside it and catch text that spills over.
    EXPECT_FALSE (anyPixel (image, { 0, 354, 380, 294 }, isWhitish));
    EXPECT_FALSE (anyPixel (image, { 740, 354, 340, 294 }, isWhitish));
}

} // namespace vexa
