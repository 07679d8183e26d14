#pragma once

#include "ui/shell/LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A button drawn from one of the compiled-in icons, recoloured per state:
// black becomes the colour of normal, over and, for toggles, on and over-on.
// Message thread.
class IconButton : public LeftClickOnly<juce::DrawableButton>
{
public:
    struct Colours
    {
        juce::Colour normal, over, on, overOn;
    };

    static constexpr int toggleImages = 0x1;

    IconButton (const juce::String& name, const juce::String& iconName, const juce::String& tooltip,
                Colours colours, int switches = 0);

    std::function<void (const juce::MouseEvent&)> onMouseDown, onMouseUp;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::unique_ptr<juce::Drawable> normal, over, on, overOn;
};

} // namespace vexa
