#include "ui/kit/KeptTextImages.h"

#include "ui/kit/UncachedText.h"

#include <cmath>

namespace vexa
{
namespace
{
    juce::String keyOf (const juce::String& text, const juce::Font& font, juce::Colour colour, juce::Point<int> size,
                        const juce::String& layout)
    {
        return text + "\x01" + font.toString() + "|" + juce::String (font.getHorizontalScale()) + "|"
               + juce::String (font.getExtraKerningFactor()) + "|" + juce::String::toHexString ((int) colour.getARGB())
               + "|" + size.toString() + "|" + layout;
    }
} // namespace

void KeptTextImages::draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                           juce::Rectangle<int> area, juce::Justification justification, bool useEllipsesIfTooBig)
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area))
        return;
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.setFont (font);
        g.setColour (colour);
        return UncachedText::draw (g, text, area, justification, useEllipsesIfTooBig);
    }
    const auto key = keyOf (text, font, colour, { area.getWidth(), area.getHeight() },
                            "l" + juce::String (justification.getFlags()) + (useEllipsesIfTooBig ? "e" : "-"));
    drawKept (g, key, colour, area, [&] (juce::GlyphArrangement& arrangement)
              {
        const auto width = (float) area.getWidth();
        arrangement.addCurtailedLineOfText (font, text, 0.0f, 0.0f, width, useEllipsesIfTooBig);
        arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), 0.0f, 0.0f, width, (float) area.getHeight(),
                                   justification);
        return true; });
}

void KeptTextImages::drawFitted (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                                 juce::Rectangle<int> area, juce::Justification justification, int maximumLines,
                                 float minimumHorizontalScale)
{
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.setFont (font);
        g.setColour (colour);
        return UncachedText::drawFitted (g, text, area, justification, maximumLines, minimumHorizontalScale);
    }
    const auto key = keyOf (text, font, colour, { area.getWidth(), area.getHeight() },
                            "f" + juce::String (justification.getFlags()) + "|" + juce::String (maximumLines) + "|"
                                + juce::String (minimumHorizontalScale));
    drawKept (g, key, colour, area, [&] (juce::GlyphArrangement& arrangement)
              {
        arrangement.addFittedText (font, text, 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                                   justification, maximumLines, minimumHorizontalScale);
        // A squeezed text's glyphs are filled as shapes, whose pixels follow
        // where they fall: such a text is drawn each time.
        const auto line = text.trim();
        return ! line.containsAnyOf ("\r\n") && font.getStringWidthFloat (line) <= (float) area.getWidth(); });
}

template <typename Arrange>
void KeptTextImages::drawKept (juce::Graphics& g, const juce::String& key, juce::Colour colour,
                               juce::Rectangle<int> area, const Arrange& arrange)
{
    auto found = kept.find (key);
    if (found != kept.end() && found->second.image.isValid())
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageAt (found->second.image, area.getX() + found->second.offset.x, area.getY() + found->second.offset.y);
        return;
    }

    // Laid out in the box's own coordinates: the box's place is whole pixels,
    // so every glyph falls at the same fraction of a pixel in the image as in
    // the window.
    juce::GlyphArrangement arrangement;
    const bool keepable = arrange (arrangement);
    if (found == kept.end() || ! keepable)
    {
        // Once: a text seen once (a new row) costs what drawing it costs.
        if (keepable)
        {
            forgetAllIfOver (0);
            kept.emplace (key, Kept {});
        }
        g.setColour (colour);
        arrangement.draw (g, juce::AffineTransform::translation ((float) area.getX(), (float) area.getY()));
        return;
    }

    juce::Path outlines;
    arrangement.createPath (outlines);
    // One pixel round the outlines holds every pixel a glyph touches.
    const auto inked = outlines.getBounds().getSmallestIntegerContainer().expanded (1);
    if (inked.isEmpty())
        return;
    const auto bytes = (size_t) inked.getWidth() * (size_t) inked.getHeight() * 4;
    forgetAllIfOver (bytes);
    Kept made;
    made.offset = inked.getPosition();
    made.image = juce::Image (juce::Image::ARGB, inked.getWidth(), inked.getHeight(), true);
    {
        juce::Graphics into (made.image);
        into.setColour (colour);
        arrangement.draw (into, juce::AffineTransform::translation ((float) -inked.getX(), (float) -inked.getY()));
    }
    ++imagesMade;
    keptBytes += bytes;
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageAt (made.image, area.getX() + made.offset.x, area.getY() + made.offset.y);
    }
    kept.insert_or_assign (key, std::move (made));
}

void KeptTextImages::forgetAllIfOver (size_t bytesToAdd)
{
    // Texts seen once count a little too: a scroll through a large library
    // meets many.
    static constexpr size_t seenTextCost = 256;
    if (keptBytes + bytesToAdd + kept.size() * seenTextCost <= maxKeptBytes)
        return;
    kept.clear();
    keptBytes = 0;
}

} // namespace vexa
