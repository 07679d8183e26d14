/*
 * Compares what IconImage draws with the same icon drawn straight from its drawable, pixel by
 * pixel. paintedAt renders a callback over one flat grey, and largestDifference reduces two such
 * images to a single number, which may be at most 3 out of 255. The IconImage is drawn several
 * times in a row, because what it keeps from an earlier draw is under test: first the same area
 * again, then another area, then another drawable.
 */
#include "ui/kit/IconImage.h"
#include "ui/kit/Icons.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vexa
{
namespace
{
    // The largest difference of any channel between two images of one size.
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        // Alpha is left out, as the images compared are RGB. The loops run over the size of a
        // alone, so b has to be the same size.
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            }
        return largest;
    }

    // The transform lets draw work in a 40 x 30 space whatever the scale. At 1.5 the image is 60 x
    // 45 pixels, and an area that starts at y = 9 begins at 13.5, in the middle of a pixel.
    template <typename Draw>
    juce::Image paintedAt (float scale, Draw&& draw)
    {
        juce::Image image (juce::Image::RGB, juce::roundToInt (40 * scale), juce::roundToInt (30 * scale), false,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        // The image was created without clearing, so this fill must come before draw: it gives
        // both sides of a comparison the same background.
        g.fillAll (juce::Colour (0xff202020));
        draw (g);
        return image;
    }
} // namespace

// Each row of a table draws its icons from an image: it must cover the pixels
// the paths would have, wherever in a pixel the area starts and at any scale.
TEST (IconImage, DrawsThePixelsOfTheDrawableItself)
{
    const struct
    {
        const char* icon;
        juce::Rectangle<float> area;
        int placement;
        float scale;
    } cases[] = {
        { "_list_icn", { 3.0f, 8.0f, 14.0f, 12.0f }, juce::RectanglePlacement::centred, 1.0f },
        { "favorite_filled_icn", { 3.0f, 8.0f, 14.0f, 12.0f }, juce::RectanglePlacement::centred, 2.0f },
        { "loop_icn", { 12.5f, 6.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f },
        { "one_shot_icn", { 12.5f, 6.0f, 15.0f, 15.0f }, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.5f },
        { "key_tag_icn", { 7.0f, 9.0f, 13.0f, 10.0f }, juce::RectanglePlacement::stretchToFit, 1.0f },
        { "_list_icn", { 3.0f, 9.0f, 14.0f, 12.0f }, juce::RectanglePlacement::centred, 1.5f },
        { "key_tag_icn", { 7.0f, 9.0f, 13.0f, 10.0f }, juce::RectanglePlacement::stretchToFit, 1.5f },
    };

    for (const auto& c : cases)
    {
        const auto drawable = Icons::create (c.icon, juce::Colour (0xff999999));
        // The icon gets its own copy, which leaves the original free to paint the expected image.
        // It is built outside the loop over rounds, or the second draw would find nothing kept.
        IconImage icon (drawable->createCopy());
        const auto expected = paintedAt (c.scale, [&] (juce::Graphics& g)
                                         { drawable->drawWithin (g, c.area, c.placement, 1.0f); });
        // Twice: the second draw is the kept image's.
        for (int round = 0; round < 2; ++round)
        {
            const auto drawn = paintedAt (c.scale, [&] (juce::Graphics& g)
                                          { icon.drawWithin (g, c.area, c.placement); });
            EXPECT_LE (largestDifference (drawn, expected), 3) << c.icon << " at scale " << c.scale << ", draw " << round;
        }
    }

    // A new area, or a new drawable, is not drawn from the old image.
    IconImage icon (Icons::create ("loop_icn", juce::Colours::white));
    const juce::Rectangle<float> first { 2.0f, 2.0f, 10.0f, 10.0f }, moved { 20.25f, 10.0f, 16.0f, 16.0f };
    // The picture returned is dropped: this draw only leaves the icon holding an image made for
    // the first area. The next one differs in size and starts a quarter of a pixel in.
    paintedAt (1.0f, [&] (juce::Graphics& g)
               { icon.drawWithin (g, first, juce::RectanglePlacement::centred); });
    const auto atMoved = paintedAt (1.0f, [&] (juce::Graphics& g)
                                    { icon.drawWithin (g, moved, juce::RectanglePlacement::centred); });
    const auto direct = Icons::create ("loop_icn", juce::Colours::white);
    EXPECT_LE (largestDifference (atMoved, paintedAt (1.0f, [&] (juce::Graphics& g)
                                                      { direct->drawWithin (g, moved, juce::RectanglePlacement::centred, 1.0f); })),
               3);

    // The area stays the same here, so only the change of drawable can tell the icon that its kept
    // image is out of date.
    icon.setDrawable (Icons::create ("one_shot_icn", juce::Colours::white));
    const auto other = Icons::create ("one_shot_icn", juce::Colours::white);
    EXPECT_LE (largestDifference (paintedAt (1.0f, [&] (juce::Graphics& g)
                                             { icon.drawWithin (g, moved, juce::RectanglePlacement::centred); }),
                                  paintedAt (1.0f, [&] (juce::Graphics& g)
                                             { other->drawWithin (g, moved, juce::RectanglePlacement::centred, 1.0f); })),
               3);

    IconImage empty;
    EXPECT_TRUE (empty.isEmpty());
    const auto untouched = paintedAt (1.0f, [&] (juce::Graphics& g)
                                      { empty.drawWithin (g, first, juce::RectanglePlacement::centred); });
    // The pixel lies inside the area passed to drawWithin, which runs from 2 to 12, so anything
    // drawn without a drawable could show there.
    EXPECT_EQ (untouched.getPixelAt (5, 5), juce::Colour (0xff202020));
}

} // namespace vexa
