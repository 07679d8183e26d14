#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A transparent area that only carries a tooltip. Message thread.
class TooltipOverlay : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    TooltipOverlay() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipOverlay)
};

} // namespace vexa
