#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A circular arrow in a 16-unit box, drawn at the owner's scale; the base of
// the refresh buttons of the locations and account views. Message thread.
class RefreshIconButton : public LeftClickOnly<juce::Button>
{
public:
    RefreshIconButton();

    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 normalColour = Palette::white, highlightColour = Palette::hover;

private:
    juce::Path path;
    float scale = 1.0f;
};

} // namespace vexa
