#pragma once

#include "ui/kit/Icons.h"

#include <array>

namespace vexa
{

// Everything an IconButton is built from: its SVG images and the colour
// replacement of each state. An absent image is derived from another (over
// and the others from normal, over-on from on); a replacement whose from and
// to are equal (the default) takes the palette's colour of that state.
struct IconDescription
{
    enum Image
    {
        normal = 0,
        over,
        on,
        overOn,
        down,
        disabled,
        downOn,
        disabledOn,
        numImages
    };

    // Which optional images the button has.
    enum Switches : juce::uint8
    {
        toggleImages = 0x1,  // on, over-on
        downImages = 0x2,    // down, down-on
        disabledImages = 0x4 // disabled, disabled-on
    };

    struct Replacement
    {
        juce::uint32 from = 0, to = 0;
    };

    juce::String name;
    juce::String tooltip; // empty: no tooltip
    juce::uint8 switches = 0;
    std::array<Icons::Source, numImages> svg {}; // normal is required
    std::array<Replacement, numImages> colours {};
};

} // namespace vexa
