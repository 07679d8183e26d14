#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The search bar's magnifying glass, white while the search is in focus.
// Paint only. Message thread.
class MagnifyingGlass : public ActionComponent
{
public:
    MagnifyingGlass();

    void setHighlight (bool shouldHighlight);
    bool isHighlighted() const noexcept { return highlight; }

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 highlightColour = Palette::white, normalColour = Palette::dimGrey;

private:
    bool highlight = false;
};

} // namespace vexa
