#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace vexa
{

// The compiled-in icons, each parsed once while something holds the cache
// (each open editor does, through a juce::SharedResourcePointer): a page of
// 300 library rows asks for a few icons per row, and copying a parsed
// drawable is far cheaper than reading its SVG again. Freed with the last
// holder, so a closed editor leaves no parsed icon behind in the process.
// Message thread.
class IconCache
{
public:
    // The drawable this SVG text describes, parsed on first use; null when it
    // is no image. The pointer lives as long as the cache.
    const juce::Drawable* find (const char* svg, size_t size);

    size_t numParsed() const noexcept { return drawables.size(); }

private:
    std::map<const char*, std::unique_ptr<juce::Drawable>> drawables;
};

} // namespace vexa
