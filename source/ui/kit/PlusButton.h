#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A plus sign of two bars in a square of the owner's size. Message thread.
class PlusButton : public LeftClickOnly<juce::Button>
{
public:
    explicit PlusButton (const juce::String& name = {});

    void setSizeAndColours (float size, juce::Colour normal, juce::Colour highlighted);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    float size = 9.0f;
    juce::Colour normalColour { Palette::white }, highlightedColour { Palette::hover };
};

} // namespace vexa
