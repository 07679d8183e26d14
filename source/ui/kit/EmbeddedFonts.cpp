/*
 * Loads each font file from the program's own data once, at construction, and afterwards only
 * hands out copies. A file that fails is logged and replaced by the default sans-serif, so every
 * index yields a usable font and callers need no check. The two small fonts are derived last from
 * the entries already filled.
 */
#include "ui/kit/EmbeddedFonts.h"

#include "platform/MainLog.h"

#include <VexaFontData.h>

namespace vexa
{
namespace
{
    // The five font files in index order; fonts 5 and 6 are 3 and 4 at 13 pt.
    constexpr const char* fontResourceNames[] = { "RalewayRegular_ttf", "RalewayMedium_ttf", "RalewayBold_ttf",
                                                  "SignikaRegular_ttf", "SignikaBold_ttf" };

    juce::Typeface::Ptr loadTypeface (const char* resourceName)
    {
        int size = 0;
        const auto* data = VexaFontData::getNamedResource (resourceName, size);
        if (data == nullptr || size <= 0)
            return {};
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        // A typeface without a name counts as unreadable, so the caller falls back as it does for
        // a missing file.
        if (typeface == nullptr || typeface->getName().isEmpty())
            return {};
        return typeface;
    }
} // namespace

EmbeddedFonts::EmbeddedFonts()
{
    for (int i = 0; i < (int) std::size (fontResourceNames); ++i)
    {
        if (auto typeface = loadTypeface (fontResourceNames[i]))
        {
            // The position in fontResourceNames is also the Index value, so both must keep the
            // same order.
            fonts[(size_t) i] = juce::Font (typeface);
            embedded[(size_t) i] = true;
        }
        else
        {
            log->log (
                juce::String ("EmbeddedFonts:: font file missing or unreadable, using the default sans-serif: ")
                + fontResourceNames[i]);
            // The flag stays false from its initialiser. Only the two bold faces fall back to
            // bold; medium becomes plain.
            fonts[(size_t) i] = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f,
                                            i == ralewayBold || i == signikaBold ? juce::Font::bold
                                                                                 : juce::Font::plain);
        }
    }

    // Must follow the loop: the small fonts copy whatever it stored, fallback included, and take
    // over its flag.
    fonts[signikaRegular13] = fonts[signikaRegular].withPointHeight (smallPointHeight);
    fonts[signikaBold13] = fonts[signikaBold].withPointHeight (smallPointHeight);
    embedded[signikaRegular13] = embedded[signikaRegular];
    embedded[signikaBold13] = embedded[signikaBold];
}

juce::Font EmbeddedFonts::operator[] (int index) const
{
    return fonts[(size_t) (juce::isPositiveAndBelow (index, (int) numFonts) ? index : 0)];
}

juce::Font EmbeddedFonts::withPointHeight (int index, float pointHeight) const
{
    // Works on the copy from operator[], so the shared set is unchanged and a bad index gives font
    // 0.
    return (*this)[index].withPointHeight (pointHeight);
}

bool EmbeddedFonts::isEmbedded (int index) const
{
    // The range test comes first, so a bad index never reaches the array and reports false.
    return juce::isPositiveAndBelow (index, (int) numFonts) && embedded[(size_t) index];
}

} // namespace vexa
