#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The red-orange warning sign, 19 x 19, optionally on a black triangle so it
// reads over any background. Message thread.
class WarningIcon : public juce::Component,
                    public juce::SettableTooltipClient
{
public:
    WarningIcon();

    void setBackdrop (bool shouldDraw);
    void paint (juce::Graphics&) override;

    static constexpr int size = 19;
    static constexpr juce::uint32 colour = Palette::error;

private:
    std::unique_ptr<juce::Drawable> drawable;
    bool backdrop = false;
};

} // namespace vexa
