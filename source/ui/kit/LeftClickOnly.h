#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A framework button that acts only on the left mouse button: right and
// middle clicks stay free for the owner's context menus. A click without a
// mouse (keyboard, triggerClick) still acts. Message thread.
template <typename ButtonType>
class LeftClickOnly : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void internalClickCallback (const juce::ModifierKeys& modifiers) override
    {
        if (modifiers.isAnyMouseButtonDown() && ! modifiers.isLeftButtonDown())
            return;
        ButtonType::internalClickCallback (modifiers);
    }
};

} // namespace vexa
