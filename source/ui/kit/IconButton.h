#pragma once

#include "ui/kit/IconDescription.h"
#include "ui/kit/LeftClickOnly.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A button drawn from compiled-in SVG icons, one recoloured copy per state
// (normal, over and, by its switches, the toggled, pressed and disabled
// forms). A state without its own colour takes the palette's icon colour
// (8008 to 8011), looked up on the button so a view can override it.
// Message thread.
class IconButton : public LeftClickOnly<juce::DrawableButton>
{
public:
    explicit IconButton (const IconDescription& description);
    // Only the normal image: black becomes the normal colour, over the hover
    // colour.
    IconButton (const juce::String& name, Icons::Source svg, const juce::String& tooltip, juce::Colour normalColour,
                juce::Colour hoverColour, int switches = 0);
    // Only the normal image, every colour from the palette.
    IconButton (const juce::String& name, Icons::Source svg, const juce::String& tooltip, int switches = 0);
    // The same two from SVG text and its length in bytes (compiled-in data).
    IconButton (const juce::String& name, const char* svg, int svgSize, const juce::String& tooltip,
                juce::Colour normalColour, juce::Colour hoverColour, int switches = 0);
    IconButton (const juce::String& name, const char* svg, int svgSize, const juce::String& tooltip,
                int switches = 0);
    // The favourite hearts: the outline, and the filled heart when on.
    IconButton (const juce::String& name, const juce::String& tooltip);

    // Called, when set, before the button's own handling.
    std::function<void (const juce::MouseEvent&)> onMouseDown, onMouseUp;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    const IconDescription& getDescription() const noexcept { return description; }

protected:
    void colourChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

private:
    void buildImages();
    juce::Colour paletteColour (int image) const;

    IconDescription description;
    std::array<std::unique_ptr<juce::Drawable>, IconDescription::numImages> images;
    std::array<juce::Colour, IconDescription::numImages> paletteUsed;
};

} // namespace vexa
