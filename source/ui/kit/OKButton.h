#pragma once

#include "ui/kit/ButtonWithLabel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The OK button of every dialog: a tick in green and its label. Message thread.
class OKButton : public ButtonWithLabel
{
public:
    OKButton();

    // The tick, for buttons that wear it in another colour.
    static juce::Path tickPath();

    static constexpr juce::uint32 colour = Palette::success;
};

} // namespace vexa
