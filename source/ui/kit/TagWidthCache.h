#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace vexa
{

// The chips' text widths, measured once per distinct text for the whole
// process. Made by the first acquire and deleted by the last release.
// Widths are asked on the message thread only.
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

private:
    TagWidthCache();

    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    juce::Font font;
    std::unordered_map<juce::String, int> widths;

    JUCE_DECLARE_NON_COPYABLE (TagWidthCache)
};

} // namespace vexa
