#pragma once

#include "ui/kit/ButtonWithLabel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The Cancel button of every dialog: a cross in red-orange and its label. Message thread.
class CancelButton : public ButtonWithLabel
{
public:
    CancelButton();

    static constexpr juce::uint32 colour = Palette::error;
};

} // namespace vexa
