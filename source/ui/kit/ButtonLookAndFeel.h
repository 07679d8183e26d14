#pragma once

#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// Dropdown-style text buttons: thin outlines, the text set right of centre
// and a chevron at the right. Message thread.
class ButtonLookAndFeel : public VexaLookAndFeel
{
public:
    float getButtonOutlineThickness() const override { return 1.0f; }

    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;

    // Narrower buttons show only the chevron.
    static constexpr int minWidthForText = 25;
    static constexpr juce::uint32 chevronColour = Palette::white, chevronHighlightColour = Palette::hover;
};

} // namespace vexa
