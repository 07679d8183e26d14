/*
 * Checks the look-and-feel classes by what comes out of them: colours looked up by id, pixels read
 * from images, and the sizes or strings the methods return. render gives a transparent canvas to
 * drawing methods called directly, while snapshot paints a whole component with the look-and-feel
 * it was given. Components that borrow a local look-and-feel are handed nullptr before the test
 * ends. The tooltip test changes a setting held in a shared SettingsState and leaves it at true.
 */
#include "ui/kit/EditMenuLookAndFeel.h"
#include "ui/kit/VexaLookAndFeel.h"

#include "state/SettingsState.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    juce::Image render (int w, int h, const std::function<void (juce::Graphics&)>& draw)
    {
        // Cleared to transparent, so alpha alone tells painted pixels from untouched ones.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }
}

TEST (VexaLookAndFeel, ThePaletteAndTheFrameworkColoursHoldTheirValues)
{
    VexaLookAndFeel laf;
    // Ids 8000 to 8039 are written as numbers, so a renumbered id shows up as a wrong colour
    // unless the two ids share a value.
    const std::pair<int, juce::uint32> cases[] = {
        { 8000, 0xff014bff },
        { 8001, 0xff1f1f1f },
        { 8002, 0xff0f0f0f },
        { 8003, 0xff999999 },
        { 8004, 0xff171717 },
        { 8005, 0xff0a0a0a },
        { 8006, 0xff0f0f0f },
        { 8007, 0xff171717 },
        { 8008, 0xffffffff },
        { 8009, 0xffcccccc },
        { 8010, 0xff014bff },
        { 8011, 0xff1d68ff },
        { 8012, 0xffffffff },
        { 8013, 0xffcccccc },
        { 8014, 0xffff00ff },
        { 8015, 0xffdd33dd },
        { 8016, 0xff999999 },
        { 8017, 0xffffffff },
        { 8018, 0xff014bff },
        { 8019, 0xff0f0f0f },
        { 8020, 0xff1f1f1f },
        { 8021, 0xff171717 },
        { 8022, 0xff1f1f1f },
        { 8023, 0xff999999 },
        { 8024, 0xff014bff },
        { 8025, 0xff0a0a0a },
        { 8026, 0xff525252 },
        { 8027, 0xff999999 },
        { 8028, 0xff525252 },
        { 8029, 0xff171717 },
        { 8030, 0xffffffff },
        { 8031, 0xff1f1f1f },
        { 8032, 0xff525252 },
        { 8033, 0xff525252 },
        { 8034, 0xff525252 },
        { 8035, 0xff2a2a2a },
        { 8036, 0xff4c4c4c },
        { 8037, 0xffcccccc },
        { 8038, 0xff888888 },
        { 8039, 0xffaaaaaa },
        { juce::PopupMenu::backgroundColourId, 0x7f0f0f0f },
        { juce::PopupMenu::textColourId, 0xff000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff333333 },
        { juce::TooltipWindow::backgroundColourId, 0xff999999 },
        { juce::TooltipWindow::textColourId, 0xff000000 },
        { juce::TextEditor::highlightColourId, 0xff243359 },
        { juce::ListBox::backgroundColourId, 0xff0f0f0f },
        { juce::ProgressBar::foregroundColourId, 0xff0666ff },
        { juce::HyperlinkButton::textColourId, 0xff014bff },
        { juce::BubbleComponent::outlineColourId, 0xff1f1f1f },
    };
    for (const auto& [id, argb] : cases)
        EXPECT_EQ (laf.findColour (id).getARGB(), argb) << id;

    // The coloured edit menus: white text on their own colour.
    EditMenuLookAndFeel menu (juce::Colour (0xff0666ff), false);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::textColourId), juce::Colours::white);
    // Black at an alpha of 127 out of 255, where VexaLookAndFeel holds 0x7f0f0f0f for the same id.
    EXPECT_EQ (menu.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0x7f000000u);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0xff333333u);
}

TEST (VexaLookAndFeel, AButtonsOwnOutlineColourOverridesThePaletteForItAlone)
{
    VexaLookAndFeel laf;
    juce::TextButton own ("A"), other ("B");
    for (auto* b : { &own, &other })
    {
        b->setLookAndFeel (&laf);
        b->setBounds (0, 0, 60, 24);
    }
    // Set on the component, not on the look-and-feel: both buttons share laf, and other must go on
    // showing the palette's outline.
    own.setColour (VexaLookAndFeel::buttonOutlineColourId, juce::Colours::white);

    // The outline runs along x = 1.5 with width 2: pixel (1, 12) is on it.
    EXPECT_EQ (snapshot (own).getPixelAt (1, 12), juce::Colours::white);
    EXPECT_EQ (snapshot (other).getPixelAt (1, 12), juce::Colour (0xff525252));

    own.setEnabled (false);
    // Half alpha is about 128 and opaque is 255; the bound of 0xc0 (192) lies between them, so
    // small blending differences do not matter.
    const auto disabledFill = snapshot (own).getPixelAt (30, 4);
    EXPECT_LT (disabledFill.getAlpha(), 0xc0) << "a disabled button draws its fill at half alpha";

    for (auto* b : { &own, &other })
        b->setLookAndFeel (nullptr);
}

TEST (VexaLookAndFeel, AButtonConnectedOnTheLeftHasSquareLeftCorners)
{
    VexaLookAndFeel laf;
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    button.setBounds (0, 0, 60, 24);
    button.setConnectedEdges (juce::Button::ConnectedOnLeft);
    const auto image = snapshot (button);
    // In a button 60 wide, x = 1 and x = 58 mirror each other (1 + 58 = 59), so a difference in
    // alpha comes from the shape of the corner. A rounded corner covers less of its pixel, which
    // lowers the alpha there.
    EXPECT_GT (image.getPixelAt (1, 1).getAlpha(), image.getPixelAt (58, 1).getAlpha())
        << "square corner on the left, rounded on the right";
    // The mirror of (1, 1) in a height of 24 is (1, 22): the lower left corner must be as square
    // as the upper one.
    EXPECT_EQ (image.getPixelAt (1, 22).getAlpha(), image.getPixelAt (1, 1).getAlpha());

    button.setConnectedEdges (0);
    const auto free = snapshot (button);
    EXPECT_EQ (free.getPixelAt (1, 1).getAlpha(), free.getPixelAt (58, 1).getAlpha());
    button.setLookAndFeel (nullptr);
}

TEST (VexaLookAndFeel, TheProgressRingDrawsTrackThenArc)
{
    struct Case
    {
        float progress;
        juce::uint32 top, bottom;
    };
    // The arc runs clockwise from the top, so a quarter colours the top pixel but does not reach
    // the bottom one. Zero and the negative value both leave the bare track.
    const Case cases[] = {
        { 0.0f, 0xff1f1f1f, 0xff1f1f1f },
        { -1.0f, 0xff1f1f1f, 0xff1f1f1f },
        { 0.25f, 0xff014bff, 0xff1f1f1f },
        { 1.0f, 0xff014bff, 0xff014bff },
    };
    for (const auto& c : cases)
    {
        // With the centre at (20, 20) and a size of 20 the ring crosses y = 10 at the top and y =
        // 30 at the bottom, which is where the pixels are read.
        const auto image = render (40, 40, [&] (juce::Graphics& g)
                                   { VexaLookAndFeel::drawProgressRing (g, 20.0f, 20.0f, c.progress, 20.0f, 3.0f, false); });
        // 12 o'clock, just right of the start, and 6 o'clock.
        EXPECT_EQ (image.getPixelAt (21, 10).getARGB(), c.top) << c.progress;
        EXPECT_EQ (image.getPixelAt (20, 30).getARGB(), c.bottom) << c.progress;
        EXPECT_EQ (image.getPixelAt (20, 20).getAlpha(), 0) << "the centre stays empty";
    }
}

TEST (VexaLookAndFeel, ADisabledChevronIsHalfOpaqueAndLeavesTheCallersOpacity)
{
    // The left stroke alone, away from where the two strokes meet.
    const auto maxAlpha = [] (const juce::Image& image)
    {
        // Where two half-opaque strokes overlap, alpha would build up to about 0xc0 (128 + 128 *
        // 127 / 255), so the scan stops at column 7 and stays clear of the join.
        int most = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < 8; ++x)
                most = juce::jmax (most, (int) image.getPixelAt (x, y).getAlpha());
        return most;
    };
    const auto enabled = render (20, 20, [] (juce::Graphics& g)
                                 { VexaLookAndFeel::drawDropdownChevron (g, false, 2.0f, 2.0f, 16.0f, 10.0f, true, juce::Colours::white,
                                                                         juce::Colours::blue); });
    EXPECT_EQ (maxAlpha (enabled), 0xff);

    // Made by hand instead of through render, because the same Graphics is used again after the
    // chevron is drawn.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    VexaLookAndFeel::drawDropdownChevron (g, false, 2.0f, 2.0f, 16.0f, 10.0f, false, juce::Colours::white,
                                          juce::Colours::blue);
    EXPECT_NEAR (maxAlpha (image), 0x80, 2);

    // Uses the red set before the chevron was drawn. Had the call left its own colour or its half
    // opacity behind, this pixel would not be opaque red.
    g.fillRect (0, 19, 1, 1);
    EXPECT_EQ (image.getPixelAt (0, 19), juce::Colours::red);
}

TEST (VexaLookAndFeel, ShortcutTextsAreShownAsTheUserReadsThem)
{
    // Quoted text loses its prefix and quotes, and a lone punctuation mark then gains its name; in
    // ''' the outer two are the quotes and the middle one is the key. Text with a single quote or
    // none comes back as it was, except the bare comma, which is named too.
    const std::pair<const char*, const char*> cases[] = {
        { "shortcut: ','", ", (comma)" },
        { "shortcut: '.'", ". (period)" },
        { "shortcut: '/'", "/ (slash)" },
        { "shortcut: '''", "' (apostrophe)" },
        { "Ctrl+R", "Ctrl+R" },
        { ",", ", (comma)" },
        { "shortcut: 'Ctrl + T'", "Ctrl + T" },
        { "shortcut ' only one", "shortcut ' only one" },
        { "shortcut", "shortcut" },
        { "", "" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ (VexaLookAndFeel::describeShortcut (in), juce::String (out)) << in;
}

TEST (VexaLookAndFeel, TooltipsFollowTheSetting)
{
    // SharedResourcePointer hands out one object per type while a holder lives, so the flag set
    // here is the one other holders read.
    const juce::SharedResourcePointer<SettingsState> settings;
    VexaLookAndFeel laf;
    const juce::Rectangle<int> screen (0, 0, 1000, 800);

    settings->showTooltips = true;
    const auto shown = laf.getTooltipBounds ("Play the sample", { 100, 100 }, screen);
    EXPECT_FALSE (shown.isEmpty());
    // The tip is placed 24 pixels right of the point and 6 below it: 100 + 24 and 100 + 6.
    EXPECT_EQ (shown.getX(), 124);
    EXPECT_EQ (shown.getY(), 106);

    // Near the lower right corner the tip goes to the other side of the point, with its right edge
    // at 888 and its bottom at 694.
    const auto lowerRight = laf.getTooltipBounds ("Play the sample", { 900, 700 }, screen);
    EXPECT_EQ (lowerRight.getRight(), 900 - 12);
    EXPECT_EQ (lowerRight.getBottom(), 700 - 6);

    settings->showTooltips = false;
    EXPECT_TRUE (laf.getTooltipBounds ("Play the sample", { 100, 100 }, screen).isEmpty());
    settings->showTooltips = true;
}

TEST (VexaLookAndFeel, ScrollBarsOfAnySizeDrawANonNegativeThumb)
{
    VexaLookAndFeel laf;
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 20);
    juce::ScrollBar bar (true);
    bar.setLookAndFeel (&laf);
    // For the narrow widths the call itself is the check, as no pixels are read. Width 0 still
    // needs a canvas, so the image is kept at least 1 pixel wide.
    for (const auto width : { 20, 8, 3, 0 })
    {
        const auto image = render (juce::jmax (1, width), 100, [&] (juce::Graphics& g)
                                   { laf.drawScrollbar (g, bar, 0, 0, width, 100, true, 10, 40, false, false); });
        if (width == 20)
        {
            // A 20-px bar shows an 8-px thumb in its middle.
            EXPECT_EQ (image.getPixelAt (10, 30), juce::Colour (0xff262626));
            // The thumb covers x = 6 to 13, so 5 and 14 are the first pixels outside it on either
            // side. It runs from y = 10 for 40 pixels, so the row at 30 crosses it.
            EXPECT_EQ (image.getPixelAt (5, 30), juce::Colour (0xff0f0f0f));
            EXPECT_EQ (image.getPixelAt (14, 30), juce::Colour (0xff0f0f0f));
        }
    }
    bar.setLookAndFeel (nullptr);
}

TEST (EditMenuLookAndFeel, ShortItemsStartAtSixAndSeparatorsAreEmptyRows)
{
    EditMenuLookAndFeel laf (juce::Colour (0xff0666ff), false);
    int w = 0, h = 0;
    // A separator takes a tenth of the standard item height, 30 / 10 = 3; with no standard height
    // given it falls back to 10.
    laf.getIdealPopupMenuItemSize ({}, true, 30, w, h);
    EXPECT_EQ (h, 3);
    laf.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (h, 10);

    // In a narrow menu the inset is 1 + width / 20; a pitch name starts at 6.
    const auto firstInkX = [&] (const juce::String& text, int width)
    {
        const auto image = render (width, 20, [&] (juce::Graphics& g)
                                   { laf.drawPopupMenuItem (g, { 0, 0, width, 20 }, false, true, false, false, false, text, {}, nullptr,
                                                            nullptr); });
        // Goes column by column from the left, so the first hit is the leftmost inked column. The
        // threshold passes over faint antialiased edges, and -1 means nothing was drawn.
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 20; ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0x40)
                    return x;
        return -1;
    };
    // At width 60 the ordinary inset is 1 + 60 / 20 = 4, which is why "Major" must begin before 6
    // while "C#" is held back to 6. The upper bound of 9 leaves room for the blank space at the
    // left of the glyph.
    EXPECT_GE (firstInkX ("C#", 60), 6);
    EXPECT_LT (firstInkX ("C#", 60), 9);
    EXPECT_LT (firstInkX ("Major", 60), 6);
}

} // namespace vexa
