#include "ui/kit/EmbeddedFonts.h"

#include "platform/MainLog.h"

#include <VexaFontData.h>

#include <cstring>

namespace vexa
{
namespace
{
    // The five font files in index order; fonts 5 and 6 are 3 and 4 at 13 pt.
    constexpr const char* fontResourceNames[] = { "RalewayRegular_ttf", "RalewayMedium_ttf", "RalewayBold_ttf",
                                                  "SignikaRegular_ttf", "SignikaBold_ttf" };

   #if JUCE_LINUX
    // The font file's line height (ascender - descender of its horizontal
    // header, as FreeType reads it) over its em; 0 when the tables are not there.
    float lineHeightPerEm (const char* resourceName)
    {
        int size = 0;
        const auto* data = reinterpret_cast<const juce::uint8*> (VexaFontData::getNamedResource (resourceName, size));
        if (data == nullptr || size < 12)
            return 0.0f;
        const auto u16 = [data, size] (int at) { return at + 2 <= size ? (juce::uint16) ((data[at] << 8) | data[at + 1]) : (juce::uint16) 0; };
        const auto u32 = [&u16] (int at) { return ((juce::uint32) u16 (at) << 16) | u16 (at + 2); };
        const auto table = [&] (const char* tag) -> int
        {
            for (int i = 0, count = u16 (4); i < count; ++i)
            {
                const auto entry = 12 + 16 * i;
                if (entry + 16 <= size && std::memcmp (data + entry, tag, 4) == 0)
                    return (int) u32 (entry + 8);
            }
            return -1;
        };
        const auto head = table ("head"), hhea = table ("hhea");
        if (head < 0 || hhea < 0)
            return 0.0f;
        const auto unitsPerEm = (float) u16 (head + 18);
        const auto ascender = (float) (juce::int16) u16 (hhea + 4), descender = (float) (juce::int16) u16 (hhea + 6);
        return unitsPerEm > 0.0f && ascender > descender ? (ascender - descender) / unitsPerEm : 0.0f;
    }
   #endif

    juce::Typeface::Ptr loadTypeface (const char* resourceName)
    {
        int size = 0;
        const auto* data = VexaFontData::getNamedResource (resourceName, size);
        if (data == nullptr || size <= 0)
            return {};
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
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
            fonts[(size_t) i] = juce::Font (typeface);
            embedded[(size_t) i] = true;
           #if JUCE_LINUX
            // Here the framework's points follow the ascender alone, which
            // draws each font larger than the em the other platforms (and
            // the layouts made on them) give a point height.
            heightPerPoint[(size_t) i] = lineHeightPerEm (fontResourceNames[i]);
           #endif
        }
        else
        {
            log->log (
                juce::String ("EmbeddedFonts:: font file missing or unreadable, using the default sans-serif: ")
                + fontResourceNames[i]);
            fonts[(size_t) i] = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f,
                                            i == ralewayBold || i == signikaBold ? juce::Font::bold
                                                                                 : juce::Font::plain);
        }
    }

    heightPerPoint[signikaRegular13] = heightPerPoint[signikaRegular];
    heightPerPoint[signikaBold13] = heightPerPoint[signikaBold];
    fonts[signikaRegular13] = withPointHeight (signikaRegular, smallPointHeight);
    fonts[signikaBold13] = withPointHeight (signikaBold, smallPointHeight);
    embedded[signikaRegular13] = embedded[signikaRegular];
    embedded[signikaBold13] = embedded[signikaBold];
}

juce::Font EmbeddedFonts::operator[] (int index) const
{
    return fonts[(size_t) (juce::isPositiveAndBelow (index, (int) numFonts) ? index : 0)];
}

juce::Font EmbeddedFonts::withPointHeight (int index, float pointHeight) const
{
    const auto perPoint = heightPerPoint[(size_t) (juce::isPositiveAndBelow (index, (int) numFonts) ? index : 0)];
    if (perPoint > 0.0f)
        return (*this)[index].withHeight (pointHeight * perPoint);
    return (*this)[index].withPointHeight (pointHeight);
}

bool EmbeddedFonts::isEmbedded (int index) const
{
    return juce::isPositiveAndBelow (index, (int) numFonts) && embedded[(size_t) index];
}

} // namespace vexa
