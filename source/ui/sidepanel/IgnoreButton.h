#pragma once

#include "ui/kit/OKButton.h"

namespace vexa
{

// The missing-folder dialogs' Ignore: the OK tick in orange. Message thread.
class IgnoreButton : public OKButton
{
public:
    IgnoreButton();

    static constexpr juce::uint32 colour = 0xffff9203;
};

} // namespace vexa
