/*
 * Draws text by building a fresh glyph arrangement in each call, so nothing is kept between
 * paints. The font is the one the caller has set on the graphics context. Empty text, or an area
 * outside the clip region, returns before the layout work.
 */
#include "ui/kit/UncachedText.h"

namespace vexa
{

void UncachedText::draw (const juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification, bool useEllipsesIfTooBig)
{
    if (text.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    juce::GlyphArrangement arrangement;
    arrangement.addCurtailedLineOfText (g.getCurrentFont(), text, 0.0f, 0.0f, area.getWidth(), useEllipsesIfTooBig);
    // The line was laid out at 0, 0 and cut to the width; this moves it into the area as
    // justified.
    arrangement.justifyGlyphs (0, arrangement.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(),
                               area.getHeight(), justification);
    arrangement.draw (g);
}

void UncachedText::draw (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                         juce::Justification justification, bool useEllipsesIfTooBig)
{
    // The float area selects the other overload, which does the early checks.
    draw (g, text, area.toFloat(), justification, useEllipsesIfTooBig);
}

void UncachedText::drawFitted (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                               juce::Justification justification, int maximumLines, float minimumHorizontalScale)
{
    if (text.isEmpty() || area.isEmpty() || ! g.clipRegionIntersects (area))
        return;

    juce::GlyphArrangement arrangement;
    arrangement.addFittedText (g.getCurrentFont(), text, (float) area.getX(), (float) area.getY(),
                               (float) area.getWidth(), (float) area.getHeight(), justification, maximumLines,
                               minimumHorizontalScale);
    arrangement.draw (g);
}

} // namespace vexa
