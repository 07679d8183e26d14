#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// Dark tick boxes with a small Raleway label, for light backgrounds.
// Message thread.
class TickBoxLookAndFeel : public VexaLookAndFeel
{
public:
    TickBoxLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 inkColour = Palette::darker;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

} // namespace vexa
