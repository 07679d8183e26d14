#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/KeptTextImages.h"
#include "ui/kit/UncachedText.h"

#include <gtest/gtest.h>

#include <functional>

namespace vexa
{
namespace
{
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int differing = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return differing;
    }

    // Over a background of several colours, as rows (plain, hovered, selected) give.
    juce::Image painted (const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::RGB, 200, 40, false, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c1c1c), 0.0f, 0.0f, juce::Colour (0xff3a5f8f), 200.0f, 40.0f, false));
        g.fillAll();
        g.setColour (juce::Colour (0xffe0e0e0));
        g.fillRect (120, 0, 80, 40);
        draw (g);
        return image;
    }
} // namespace

// A cell's text is drawn at its first showing, kept as an image at the
// second and copied from then on: every showing lays down the pixels drawing
// its glyphs gives, over any background, and the image is made once.
TEST (KeptTextImages, ATextShownAgainIsCopiedWithThePixelsItsGlyphsGive)
{
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto font = (*fonts)[1].withHeight (16.0f);
    struct Case
    {
        juce::String text;
        juce::Justification justification;
        bool fitted;
        juce::uint32 colour;
        bool keptAsImage = true;
    };
    const Case cases[] = {
        { "Kick 12.wav", juce::Justification::centredLeft, false, 0xff999999 },
        { juce::String::repeatedString ("long name ", 8), juce::Justification::centredLeft, false, 0xffff6633 },
        { "120.5", juce::Justification::centred, false, 0xfff0a030 },
        { "C#min", juce::Justification::centred, true, 0xff999999 },
        // Squeezed to fit: its glyphs are shapes, drawn each time.
        { juce::String::repeatedString ("Gmaj", 12), juce::Justification::centred, true, 0xff999999, false },
        { juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e 7"), juce::Justification::centredLeft, false, 0x80ffffff },
    };
    // Whole pixels, as a component's place is; the second box sits across both backgrounds.
    const juce::Rectangle<int> boxes[] = { { 2, 6, 150, 28 }, { 97, 3, 60, 28 } };

    for (const auto& c : cases)
        for (const auto box : boxes)
        {
            const auto direct = painted ([&] (juce::Graphics& g)
                                         {
                g.setFont (font);
                g.setColour (juce::Colour (c.colour));
                if (c.fitted)
                    UncachedText::drawFitted (g, c.text, box, c.justification, 1, 0.5f);
                else
                    UncachedText::draw (g, c.text, box, c.justification, true); });
            KeptTextImages kept;
            for (int showing = 1; showing <= 3; ++showing)
            {
                const auto copied = painted ([&] (juce::Graphics& g)
                                             {
                    if (c.fitted)
                        kept.drawFitted (g, c.text, font, juce::Colour (c.colour), box, c.justification, 1, 0.5f);
                    else
                        kept.draw (g, c.text, font, juce::Colour (c.colour), box, c.justification, true); });
                EXPECT_EQ (differingPixels (copied, direct), 0) << c.text << " in " << box.toString() << ", showing " << showing;
                EXPECT_EQ (kept.getNumImagesMade(), c.keptAsImage && showing >= 2 ? 1 : 0) << c.text << ", showing " << showing;
            }
        }
}

// The images kept stay within their bound: a scroll through many names forgets
// the oldest, and what it forgets is drawn again as it was.
TEST (KeptTextImages, ManyTextsStayWithinTheBound)
{
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto font = (*fonts)[1].withHeight (16.0f);
    KeptTextImages kept;
    juce::Image image (juce::Image::RGB, 400, 28, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 4000; ++i)
            kept.draw (g, "a sample with a long name number " + juce::String (i), font, juce::Colours::white, { 0, 0, 400, 28 },
                       juce::Justification::centredLeft, true);
    EXPECT_GT (kept.getNumImagesMade(), 0);
    EXPECT_LE (kept.getKeptBytes(), KeptTextImages::maxKeptBytes);
}

} // namespace vexa
