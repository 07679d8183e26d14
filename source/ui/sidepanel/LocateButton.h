#pragma once

#include "ui/kit/ButtonWithLabel.h"

namespace vexa
{

// The missing-folder dialogs' Locate: a green magnifier and its label. Message thread.
class LocateButton : public ButtonWithLabel
{
public:
    LocateButton();

    static constexpr juce::uint32 colour = 0xff20bf00;
};

} // namespace vexa
