#pragma once

#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// An upward caret, grey under the mouse (or under the mouse anywhere on its
// parent, when asked). Message thread.
class CaretButton : public LeftClickOnly<juce::Button>
{
public:
    explicit CaretButton (const juce::String& name = {});

    void setHighlightWithParent (bool shouldHighlight) { highlightWithParent = shouldHighlight; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 normalColour = Palette::white, highlightColour = Palette::hover;

private:
    juce::Path caret;
    bool highlightWithParent = false;
};

} // namespace vexa
