#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The three-dots options icon. Its owner sets the state: 0 white (grey under
// the mouse), 1 blue (active), 2 dark grey (unavailable). Message thread.
class ThreeDots : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    enum State
    {
        normal = 0,
        active = 1,
        unavailable = 2
    };

    ThreeDots();

    void setState (int newState);
    int getState() const noexcept { return state; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static constexpr juce::uint32 normalColour = Palette::white, overColour = Palette::hover, activeColour = Palette::accent,
                                  unavailableColour = Palette::lighter;

private:
    std::unique_ptr<juce::Drawable> white, over, blue, grey;
    int state = normal;
};

} // namespace vexa
