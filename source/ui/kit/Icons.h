#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The single-colour icons compiled into the program, drawn in black so a
// widget can recolour a copy per state. Message thread.
namespace Icons
{
    // SVG text and its length in bytes; empty when data is null.
    struct Source
    {
        const char* data = nullptr;
        size_t size = 0;

        bool isEmpty() const noexcept { return data == nullptr || size == 0; }
    };

    // The compiled-in SVG of the icon named as its file without ".svg"
    // ("divider_drag_handle"); empty when there is no such icon.
    Source source (const juce::String& name);

    // The drawable an SVG source describes; an empty drawable when the source
    // is empty or not an image, so callers never hold null.
    std::unique_ptr<juce::Drawable> parse (Source svg);

    // The named icon in the colour given; an empty drawable when there is no
    // such icon.
    std::unique_ptr<juce::Drawable> create (const juce::String& name, juce::Colour colour = juce::Colours::black);
}

} // namespace vexa
