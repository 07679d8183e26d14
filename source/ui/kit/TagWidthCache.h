#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace vexa
{

// The chips' text widths, measured once per distinct text for the whole
// process, and their drawn labels: a label drawn on the chip's fill is kept
// as an image and copied while its text, place and size stay the same, as a
// table shows the same few tags on every row and at every keystroke. Made by
// the first acquire and deleted by the last release. Message thread only.
class TagWidthCache
{
public:
    static TagWidthCache& acquire();
    static void release();
    // The live users; 0 when the cache is gone (for tests).
    static int getNumUsers();

    // Width of the text in upper case in the chip font, rounded up.
    int getTextWidth (const juce::String& text);
    const juce::Font& getFont() const noexcept { return font; }
    size_t size() const noexcept { return widths.size(); }

    // A label drawn on an opaque fill and where it goes; no image where it
    // must be drawn each time.
    struct KeptLabel
    {
        juce::Image image;
        juce::Point<int> position;
        juce::Rectangle<int> bounds() const { return image.getBounds() + position; }
    };
    // The label kept under its key, or null; `keep` keeps the one made.
    const KeptLabel* findLabel (const juce::String& key) const;
    void keepLabel (const juce::String& key, KeptLabel label);
    int getNumLabelsMade() const noexcept { return labelsMade; }
    static constexpr size_t maxKeptLabels = 256;

private:
    TagWidthCache();

    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::Font font;
    std::unordered_map<juce::String, int> widths;
    std::unordered_map<juce::String, KeptLabel> labels;
    int labelsMade = 0;

    JUCE_DECLARE_NON_COPYABLE (TagWidthCache)
};

} // namespace vexa
