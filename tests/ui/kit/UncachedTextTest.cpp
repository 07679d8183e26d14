/*
 * Draws the same text twice into equal small images, once through UncachedText and once through
 * the matching juce::Graphics call, and requires the pixels to agree. painted makes the image and
 * sets font and colour, so the two lambdas handed to it differ in the draw call alone, and
 * samePixels compares the results. The first loop crosses texts, justifications and the ellipsis
 * flag; the second covers fitted text.
 */
#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/UncachedText.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    // Walks a's width and height alone, so b must be at least as large; painted makes both 160 by
    // 40.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    template <typename Draw>
    juce::Image painted (const juce::Font& font, Draw&& draw)
    {
        // Asking for the software image type keeps both drawings off the platform's native image
        // type.
        juce::Image image (juce::Image::RGB, 160, 40, false, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colour (0xff999999));
        g.setFont (font);
        draw (g);
        return image;
    }
} // namespace

// The table's cells draw their texts without the framework's layout cache; a
// cell must look exactly as the framework would have drawn it.
TEST (UncachedText, DrawsWhatTheFrameworksTextCallsDraw)
{
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto font = (*fonts)[0].withHeight (14.0f);
    // The repeated name is 200 characters, far wider than the 120-pixel area, so it has to be
    // shortened; the escaped one mixes multi-byte UTF-8 with plain letters.
    const juce::String texts[] = { "1m05s", "16 Dec 2026 5:59:07pm", juce::String::repeatedString ("long name ", 20),
                                   juce::CharPointer_UTF8 ("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d kick \xf0\x9f\xa5\x81"), "" };
    const juce::Justification justifications[] = { juce::Justification::centred, juce::Justification::centredLeft,
                                                   juce::Justification::centredRight };
    const juce::Rectangle<int> area { 4, 3, 120, 28 };

    for (const auto& text : texts)
        for (const auto justification : justifications)
            for (const bool ellipsis : { true, false })
                EXPECT_TRUE (samePixels (painted (font, [&] (juce::Graphics& g)
                                                  { UncachedText::draw (g, text, area, justification, ellipsis); }),
                                         painted (font, [&] (juce::Graphics& g)
                                                  { g.drawText (text, area, justification, ellipsis); })))
                    << text << ", justification " << justification.getFlags() << (ellipsis ? ", ellipsis" : "");

    for (const auto& text : texts)
        EXPECT_TRUE (samePixels (painted (font, [&] (juce::Graphics& g)
                                          { UncachedText::drawFitted (g, text, area, juce::Justification::centred, 1, 0.5f); }),
                                 painted (font, [&] (juce::Graphics& g)
                                          { g.drawFittedText (text, area, juce::Justification::centred, 1, 0.5f); })))
            << text << ", fitted";
}

} // namespace vexa
