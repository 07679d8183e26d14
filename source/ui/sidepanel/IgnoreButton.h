#pragma once

#include "ui/kit/OKButton.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The missing-folder dialogs' Ignore: the OK tick in orange. Message thread.
class IgnoreButton : public OKButton
{
public:
    IgnoreButton();

    static constexpr juce::uint32 colour = Palette::warning;
};

} // namespace vexa
