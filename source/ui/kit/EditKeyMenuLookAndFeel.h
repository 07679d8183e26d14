#pragma once

#include "ui/kit/EditMenuLookAndFeel.h"

namespace vexa
{

// The key edit menu of one sample: the edit menus' background and call-out,
// with the common item drawing and the framework's item sizes. Message thread.
class EditKeyMenuLookAndFeel : public EditMenuLookAndFeel
{
public:
    explicit EditKeyMenuLookAndFeel (juce::Colour menuColour);
};

} // namespace vexa
