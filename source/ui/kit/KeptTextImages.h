#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace vexa
{

// One-line texts of the table's cells (names, keys, tempi) kept as drawn: a
// text met a second time in the same font, colour and box is drawn once onto
// a clear image, and from then on that image is laid where its glyphs would
// go. The image holds the glyphs' pixels, so what it lays down over any
// background is what drawing the glyphs gives (where two glyphs share a
// pixel, the rounding may differ by one level of 255). Keys coming back (typing
// and deleting, going back to the whole library, scrolling back) copy their
// texts instead of filling every glyph again. Bounded in bytes; made with the
// first cell and freed with the last. Drawn as it is drawn directly wherever
// the graphics is scaled. Message thread.
class KeptTextImages
{
public:
    // As UncachedText::draw, in the given font and colour.
    void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<int> area, juce::Justification justification, bool useEllipsesIfTooBig);
    // As UncachedText::drawFitted, in the given font and colour.
    void drawFitted (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                     juce::Rectangle<int> area, juce::Justification justification, int maximumLines,
                     float minimumHorizontalScale);

    int getNumImagesMade() const noexcept { return imagesMade; }
    size_t getKeptBytes() const noexcept { return keptBytes; }
    // A name is at most a few tens of kilobytes as an image; a table's worth
    // of screens fits many times over.
    static constexpr size_t maxKeptBytes = 4 * 1024 * 1024;

private:
    // What a text is drawn with; texts drawn alike share an image.
    struct Key
    {
        juce::String text;
        juce::Font font;
        juce::uint32 colour = 0;
        int width = 0, height = 0, justification = 0, maximumLines = 0;
        float minimumHorizontalScale = 0.0f;
        bool fitted = false, useEllipses = false;
        bool operator== (const Key& other) const;
    };
    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept;
    };

    struct Kept
    {
        juce::Image image;
        juce::Point<int> offset;
        bool drawnOnce = false;
    };

    template <typename Arrange>
    void drawKept (juce::Graphics& g, Key&& key, juce::Colour colour, juce::Rectangle<int> area, const Arrange& arrange);
    void forgetAllIfOver (size_t bytesToAdd);

    std::unordered_map<Key, Kept, KeyHash> kept;
    size_t keptBytes = 0;
    int imagesMade = 0;
};

} // namespace vexa
