#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A one-pixel separator line in the accent blue. Message thread.
class Divider : public juce::Component
{
public:
    Divider() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (colour)); }

    static constexpr juce::uint32 colour = Palette::accent;
};

} // namespace vexa
