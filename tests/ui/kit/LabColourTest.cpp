/*
 * Checks the conversion from sRGB to Lab and back: against reference values, by round trips of
 * random colours, and through changes of lightness. Alpha travels along with the Lab value, so the
 * way back needs nothing but that value.
 */
#include "ui/kit/LabColour.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (LabColour, KnownSrgbColoursLandOnTheirLabValues)
{
    struct Case
    {
        juce::uint32 argb;
        float l, a, b;
    };
    // Reference values for sRGB under D65.
    const Case cases[] = {
        { 0xffffffff, 100.0f, 0.0f, 0.0f },
        { 0xff000000, 0.0f, 0.0f, 0.0f },
        { 0xffff0000, 53.24f, 80.09f, 67.20f },
        { 0xff00ff00, 87.73f, -86.18f, 83.18f },
        { 0xff0000ff, 32.30f, 79.19f, -107.86f },
        { 0xff808080, 53.59f, 0.0f, 0.0f },
        { 0xff0a0a0a, 2.74f, 0.0f, 0.0f }, // the linear branch: a small positive L
    };

    for (const auto& c : cases)
    {
        // For the darkest grey, 10 / 255 = 0.0392 is divided by 12.92 to give 0.00304, and times
        // 903.3 that is an L of 2.74.
        const auto lab = colourToLab (juce::Colour (c.argb));
        EXPECT_NEAR (lab.l, c.l, 0.1f) << std::hex << c.argb;
        EXPECT_NEAR (lab.a, c.a, 0.2f) << std::hex << c.argb;
        EXPECT_NEAR (lab.b, c.b, 0.2f) << std::hex << c.argb;
    }
}

TEST (LabColour, ColoursRoundTripWithinOneStepAndKeepTheirAlpha)
{
    // The fixed seed gives the same 2000 colours on each run. nextInt fills all 32 bits, so alpha
    // varies too.
    juce::Random random (1234);
    for (int i = 0; i < 2000; ++i)
    {
        const auto colour = juce::Colour ((juce::uint32) random.nextInt());
        const auto back = labToColour (colourToLab (colour));
        EXPECT_LE (std::abs ((int) back.getRed() - (int) colour.getRed()), 1) << colour.toString();
        EXPECT_LE (std::abs ((int) back.getGreen() - (int) colour.getGreen()), 1) << colour.toString();
        EXPECT_LE (std::abs ((int) back.getBlue() - (int) colour.getBlue()), 1) << colour.toString();
        EXPECT_LE (std::abs ((int) back.getAlpha() - (int) colour.getAlpha()), 1) << colour.toString();
    }
}

TEST (LabColour, LightnessChangesAreClampedToWhiteAndBlack)
{
    const auto lab = colourToLab (juce::Colour (0x80014bff));
    // The change is a fraction of the whole range of L: 0.1 adds 10 of 100.
    const auto lighter = lab.withLightnessChange (0.1f);
    EXPECT_NEAR (lighter.l, lab.l + 10.0f, 1.0e-4f);
    EXPECT_EQ (lighter.a, lab.a);
    EXPECT_EQ (lighter.b, lab.b);

    // White would go to about 150 and black to -200. Clamping returns the bound itself, which is
    // why the checks below can ask for exact equality.
    const auto white = colourToLab (juce::Colours::white).withLightnessChange (0.5f);
    const auto black = colourToLab (juce::Colours::black.withAlpha ((juce::uint8) 0x40)).withLightnessChange (-2.0f);
    EXPECT_EQ (white.l, 100.0f);
    EXPECT_EQ (black.l, 0.0f);
    EXPECT_EQ (labToColour (white), juce::Colours::white);
    EXPECT_EQ (labToColour (black), juce::Colour (0x40000000));
}

} // namespace vexa
