#pragma once

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// The toasts' buttons: a thin white outline (black under the mouse) and the
// text in white. Message thread.
class NotificationLookAndFeel : public VexaLookAndFeel
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
};

} // namespace vexa
