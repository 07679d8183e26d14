#pragma once

#include <juce_graphics/juce_graphics.h>

#include "platform/MainLog.h"

#include <array>

namespace vexa
{

// The interface's seven fonts, built from the font files compiled into the
// program. Process-wide: held through juce::SharedResourcePointer<EmbeddedFonts>,
// built by the first holder and freed with the last. Fonts are drawn on the
// message thread only; a copy may be changed freely.
class EmbeddedFonts
{
public:
    enum Index
    {
        ralewayRegular = 0,
        ralewayMedium = 1,
        ralewayBold = 2,
        signikaRegular = 3,
        signikaBold = 4,
        signikaRegular13 = 5,
        signikaBold13 = 6,
        numFonts = 7
    };

    static constexpr float smallPointHeight = 13.0f;

    EmbeddedFonts();

    // Font i, 0 to 6; an index out of range gives font 0.
    juce::Font operator[] (int index) const;
    // Font i at the given point height.
    juce::Font withPointHeight (int index, float pointHeight) const;

    // False when a font file was missing or unreadable and the default
    // sans-serif face stands in for it.
    bool isEmbedded (int index) const;

private:
    // Held for the set's life, so its lines and the instances' share one file.
    juce::SharedResourcePointer<MainLog> log;
    std::array<juce::Font, numFonts> fonts;
    std::array<bool, numFonts> embedded {};

    JUCE_DECLARE_NON_COPYABLE (EmbeddedFonts)
};

} // namespace vexa
