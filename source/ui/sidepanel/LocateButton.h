#pragma once

#include "ui/kit/ButtonWithLabel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The missing-folder dialogs' Locate: a green magnifier and its label. Message thread.
class LocateButton : public ButtonWithLabel
{
public:
    LocateButton();

    static constexpr juce::uint32 colour = Palette::success;
};

} // namespace vexa
