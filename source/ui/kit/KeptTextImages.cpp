/*
 * Draws single texts and remembers them, so that repeats become image copies. draw and drawFitted
 * each build a Key and a way to arrange the glyphs, and hand both to drawKept, where a text moves
 * from unseen, to noted with an empty image, to holding a finished one. The map and keptBytes are
 * bounded together by forgetAllIfOver, which has to run before an entry is added. The images suit
 * an unscaled graphics context alone, so at other scales the text goes straight to UncachedText.
 */
#include "ui/kit/KeptTextImages.h"

#include "ui/kit/UncachedText.h"

#include <cmath>

namespace vexa
{
bool KeptTextImages::Key::operator== (const Key& other) const
{
    return colour == other.colour && width == other.width && height == other.height
           && justification == other.justification && maximumLines == other.maximumLines
           && minimumHorizontalScale == other.minimumHorizontalScale && fitted == other.fitted
           && useEllipses == other.useEllipses && text == other.text && font == other.font;
}

// Equal keys agree in the parts hashed here, so they share a hash. Keys that differ only in font,
// ellipses or fitting collide and are told apart by operator==, so a field added to Key has to be
// compared there, but need not be hashed.
size_t KeptTextImages::KeyHash::operator() (const Key& key) const noexcept
{
    auto hash = (size_t) key.text.hash();
    for (const auto part : { (size_t) key.colour, (size_t) key.width, (size_t) key.height, (size_t) key.justification })
        hash = hash * 31 + part;
    return hash;
}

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
    // fitted stays false here and is true in drawFitted, so the same text arranged in the two ways
    // never shares an image.
    Key key { text, font, colour.getARGB(), area.getWidth(), area.getHeight(), justification.getFlags() };
    key.useEllipses = useEllipsesIfTooBig;
    drawKept (g, std::move (key), colour, area, [&] (juce::GlyphArrangement& arrangement)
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
    Key key { text, font, colour.getARGB(), area.getWidth(), area.getHeight(), justification.getFlags(), maximumLines,
              minimumHorizontalScale, true };
    drawKept (g, std::move (key), colour, area, [&] (juce::GlyphArrangement& arrangement)
              {
        arrangement.addFittedText (font, text, 0.0f, 0.0f, (float) area.getWidth(), (float) area.getHeight(),
                                   justification, maximumLines, minimumHorizontalScale);
        // A squeezed text's glyphs are filled as shapes, whose pixels follow
        // where they fall: such a text is drawn each time.
        const auto line = text.trim();
        // A 90 pixel text in an 80 pixel box, or one with a line break, is therefore arranged
        // afresh on each call and takes no entry.
        return ! line.containsAnyOf ("\r\n") && font.getStringWidthFloat (line) <= (float) area.getWidth(); });
}

template <typename Arrange>
void KeptTextImages::drawKept (juce::Graphics& g, Key&& key, juce::Colour colour, juce::Rectangle<int> area,
                               const Arrange& arrange)
{
    auto found = kept.find (key);
    if (found != kept.end() && found->second.image.isValid())
    {
        const juce::Graphics::ScopedSaveState state (g);
        // The colour is already in the pixels, but the context's opacity would still fade them, so
        // it is set to full and restored afterwards.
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
            // Room is made before the entry goes in, or the clearing would drop the new entry too.
            forgetAllIfOver (0);
            kept.emplace (std::move (key), Kept {});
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
    // Outlines from 3.2 to 41.7 across and 4.1 to 15.6 down give x 2 to 43 and y 3 to 17: a 41 by
    // 14 image of 2296 bytes at offset 2, 3. The offset counts from the box's corner, so it holds
    // wherever the box is drawn next.
    made.offset = inked.getPosition();
    made.image = juce::Image (juce::Image::ARGB, inked.getWidth(), inked.getHeight(), true);
    {
        juce::Graphics into (made.image);
        into.setColour (colour);
        arrangement.draw (into, juce::AffineTransform::translation ((float) -inked.getX(), (float) -inked.getY()));
    }
    ++imagesMade;
    // The entry filled below held no image, so there is nothing to subtract for it.
    keptBytes += bytes;
    {
        const juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.drawImageAt (made.image, area.getX() + made.offset.x, area.getY() + made.offset.y);
    }
    // forgetAllIfOver may have removed the entry noted the first time, so this either fills it or
    // adds it anew.
    kept.insert_or_assign (std::move (key), std::move (made));
}

void KeptTextImages::forgetAllIfOver (size_t bytesToAdd)
{
    // Texts seen once count a little too: a scroll through a large library
    // meets many.
    static constexpr size_t seenTextCost = 256;
    // With no images at all, 16384 entries of 256 bytes just fit in the 4 MiB. Everything goes at
    // once, so no order of use has to be tracked; each text then starts again as unseen.
    if (keptBytes + bytesToAdd + kept.size() * seenTextCost <= maxKeptBytes)
        return;
    kept.clear();
    keptBytes = 0;
}

} // namespace vexa
