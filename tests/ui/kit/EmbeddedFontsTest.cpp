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
        ASSERT_TRUE (fonts->isEmbedded (c.index)) << "run scripts/setup: font " << c.index << " is not compiled in";
        const auto font = (*fonts)[c.index];
        EXPECT_EQ (font.getTypefaceName(), c.family) << c.index;
        EXPECT_EQ (font.getTypefacePtr()->getStyle().containsIgnoreCase ("Bold"), c.bold) << c.index;
    }

    // Different faces measure differently, so a real font was loaded for each.
    const auto width = [&] (int index)
    { return (*fonts)[index].withHeight (20.0f).getStringWidthFloat ("Wave Kick 128"); };
    EXPECT_NE (width (EmbeddedFonts::ralewayRegular), width (EmbeddedFonts::signikaRegular));
    EXPECT_NE (width (EmbeddedFonts::ralewayRegular), width (EmbeddedFonts::ralewayBold));
    EXPECT_NE (width (EmbeddedFonts::signikaRegular), width (EmbeddedFonts::signikaBold));
}

TEST (EmbeddedFonts, SmallSignikaIsThirteenPointAndCopiesNeverChangeTheSharedOnes)
{
    const juce::SharedResourcePointer<EmbeddedFonts> first;
    const juce::SharedResourcePointer<EmbeddedFonts> second;
    EXPECT_EQ (&*first, &*second);

    const auto small = (*first)[EmbeddedFonts::signikaRegular13];
    EXPECT_EQ (small.getHeight(), first->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f).getHeight());
    EXPECT_EQ ((*first)[EmbeddedFonts::signikaBold13].getHeight(), first->withPointHeight (EmbeddedFonts::signikaBold, 13.0f).getHeight());

    auto copy = (*first)[EmbeddedFonts::signikaRegular];
    const auto before = (*first)[EmbeddedFonts::signikaRegular].getHeight();
    copy.setHeight (40.0f);
    EXPECT_EQ ((*second)[EmbeddedFonts::signikaRegular].getHeight(), before);
    EXPECT_EQ ((*first)[99].getTypefaceName(), (*first)[0].getTypefaceName());
}

// A point height sizes the em as the layouts made on other platforms expect:
// the fixed labels of the panels fit the boxes their layouts give them, and
// leave room for the values drawn beside them.
TEST (EmbeddedFonts, APointHeightGivesTheEmTheLayoutsWereMadeFor)
{
    const juce::SharedResourcePointer<EmbeddedFonts> fonts;
    const auto width = [&fonts] (int index, float points, const char* text)
    { return fonts->withPointHeight (index, points).getStringWidthFloat (text); };

    // Signika's em is 2000 units; "MIDI mode:" advances 9757 of them.
    EXPECT_NEAR (width (EmbeddedFonts::signikaRegular, 13.0f, "MIDI mode:"), 9757.0f / 2000.0f * 13.0f, 0.5f);
    EXPECT_LE (width (EmbeddedFonts::signikaRegular, 13.0f, "MIDI mode:"), 66.0f);
    // "Type:" from x 25, and the type's name right-aligned in its label (25, 82, less the label's 5-px border).
    EXPECT_LT (25.0f + width (EmbeddedFonts::signikaRegular, 13.0f, "Type:") + 3.0f,
               25.0f + 82.0f - 5.0f - width (EmbeddedFonts::signikaRegular, 13.5f, "Normal"));
}

} // namespace vexa
