#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A shadowed triangle pointing by the angle given in turns (0: right), that
// takes its hover colour under the mouse and moves a pixel while pressed.
// Message thread.
class ArrowHoverButton : public LeftClickOnly<juce::Button>
{
public:
    ArrowHoverButton (const juce::String& name, float angleInTurns, juce::Colour normalColour,
                      juce::Colour hoverColour);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 shadowColour = Palette::shadowLight;

private:
    juce::Path triangle;
    juce::Colour normalColour, hoverColour;
    float pressOffset;
};

} // namespace vexa
