#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The tempo menu button of one sample's edit row: a dark rounded face with a
// chevron; the tempo field lies over it. Message thread.
class EditBpmButton : public juce::Button
{
public:
    EditBpmButton()
        : juce::Button ("Edit BPM")
    {
    }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 faceColour = Palette::lighter, chevronColour = Palette::grey99;
};

} // namespace vexa
