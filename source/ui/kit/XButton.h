#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The small cross that removes a chip or clears the search. It can take its
// hover colour while the mouse is anywhere over its parent, so a whole chip
// lights its cross. Message thread.
class XButton : public LeftClickOnly<juce::Button>
{
public:
    XButton();
    XButton (juce::Colour normalColour, juce::Colour hoverColour);

    bool highlightWithParent = false;

    juce::Colour getNormalColour() const noexcept { return normalColour; }
    juce::Colour getHoverColour() const noexcept { return hoverColour; }
    // The colour the cross is drawn in for the given highlight.
    juce::Colour getCurrentColour (bool shouldDrawButtonAsHighlighted) const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour normalColour { Palette::white }, hoverColour { Palette::hover };
    juce::Path cross;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XButton)
};

} // namespace vexa
