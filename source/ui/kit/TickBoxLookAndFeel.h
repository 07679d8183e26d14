#pragma once

#include "ui/kit/EmbeddedFonts.h"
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

    static constexpr juce::uint32 inkColour = 0xff0f0f0f;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

} // namespace vexa
