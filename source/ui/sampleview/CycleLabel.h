#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vexa
{

// The name of a mode between a panel's two arrows: white, right-aligned,
// light grey under the mouse; a left click on it (while enabled) cycles the
// mode. Message thread.
class CycleLabel : public juce::Label
{
public:
    CycleLabel();

    // Font, first text and tooltip, as the panels show them.
    void style (const EmbeddedFonts& fonts, const juce::String& text, const juce::String& tooltip);

    std::function<void()> onClick;
    std::function<void()> onHover;
    std::function<void()> onLeave;

    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static constexpr juce::uint32 textColour = Palette::white;
    static constexpr juce::uint32 hoverColour = Palette::hover;
    static constexpr float pointHeight = 13.5f;
};

} // namespace vexa
