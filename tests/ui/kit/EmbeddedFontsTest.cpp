/*
 * Checks that the compiled-in fonts are the expected typefaces and that their shared holder can't
 * be altered through a font taken from it. Fonts are fetched by index from a
 * SharedResourcePointer, which gives its users in the process the same EmbeddedFonts object. Names
 * and styles are compared first, then measured widths, which a substituted font would be unlikely
 * to reproduce.
 */
#include "ui/kit/EmbeddedFonts.h"

#include <gtest/gtest.h>

namespace vexa
{

TEST (EmbeddedFonts, TheSevenFontsAreTheRealRalewayAndSignika)
{
    const juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const struct
    {
        int index;
        const char* family;
        // Raleway Medium carries its weight in the family name, so its style is expected not to
        // contain "Bold".
        bool bold;
    } cases[] = {
        { EmbeddedFonts::ralewayRegular, "Raleway", false },
        { EmbeddedFonts::ralewayMedium, "Raleway Medium", false },
        { EmbeddedFonts::ralewayBold, "Raleway", true },
        { EmbeddedFonts::signikaRegular, "Signika", false },
        { EmbeddedFonts::signikaBold, "Signika", true },
        { EmbeddedFonts::signikaRegular13, "Signika", false },
        { EmbeddedFonts::signikaBold13, "Signika", true },
    };

    for (const auto& c : cases)
    {
        // An ASSERT, because the name and style checks below would say nothing useful about a font
        // that isn't there.
        ASSERT_TRUE (fonts->isEmbedded (c.index)) << "run scripts/setup: font " << c.index << " is not compiled in";
        const auto font = (*fonts)[c.index];
        EXPECT_EQ (font.getTypefaceName(), c.family) << c.index;
        EXPECT_EQ (font.getTypefacePtr()->getStyle().containsIgnoreCase ("Bold"), c.bold) << c.index;
    }

    // Different faces measure differently, so a real font was loaded for each.
    const auto width = [&] (int index)
    { return (*fonts)[index].withHeight (20.0f).getStringWidthFloat ("Wave Kick 128"); };
    // The text and the height of 20 are the same for each width, so a difference can come only
    // from the typeface.
    EXPECT_NE (width (EmbeddedFonts::ralewayRegular), width (EmbeddedFonts::signikaRegular));
    EXPECT_NE (width (EmbeddedFonts::ralewayRegular), width (EmbeddedFonts::ralewayBold));
    EXPECT_NE (width (EmbeddedFonts::signikaRegular), width (EmbeddedFonts::signikaBold));
}

TEST (EmbeddedFonts, SmallSignikaIsThirteenPointAndCopiesNeverChangeTheSharedOnes)
{
    const juce::SharedResourcePointer<EmbeddedFonts> first;
    const juce::SharedResourcePointer<EmbeddedFonts> second;
    // Both pointers must lead to one object, which lets the check through second below prove that
    // a change to a copy didn't reach the shared font.
    EXPECT_EQ (&*first, &*second);

    const auto small = (*first)[EmbeddedFonts::signikaRegular13];
    // Measured in points, which JUCE keeps apart from getHeight(); the two numbers differ for the
    // same font.
    EXPECT_NEAR (small.getHeightInPoints(), 13.0f, 0.01f);
    EXPECT_NEAR ((*first)[EmbeddedFonts::signikaBold13].getHeightInPoints(), 13.0f, 0.01f);

    auto copy = (*first)[EmbeddedFonts::signikaRegular];
    const auto before = (*first)[EmbeddedFonts::signikaRegular].getHeight();
    copy.setHeight (40.0f);
    EXPECT_EQ ((*second)[EmbeddedFonts::signikaRegular].getHeight(), before);
    // An index past the last font, here 99, falls back to the typeface of font 0.
    EXPECT_EQ ((*first)[99].getTypefaceName(), (*first)[0].getTypefaceName());
}

} // namespace vexa
