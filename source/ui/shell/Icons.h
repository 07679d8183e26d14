#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The single-colour icons compiled into the program, drawn in black so a
// widget can recolour a copy per state. Message thread.
namespace Icons
{
    // The icon named as its file without ".svg" ("divider_drag_handle"), in
    // the colour given; an empty drawable when there is no such icon.
    std::unique_ptr<juce::Drawable> create (const juce::String& name, juce::Colour colour = juce::Colours::black);
}

} // namespace vexa
