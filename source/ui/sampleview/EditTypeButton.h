#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexa
{

// The type button of one sample's edit row: a loop or a one-shot arrow on a
// dark rounded face. Message thread.
class EditTypeButton : public juce::Button
{
public:
    EditTypeButton();

    void setLoop (bool isLoop);
    bool isLoop() const noexcept { return loop; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 faceColour = Palette::lighter, hoverColour = Palette::hover;

private:
    std::unique_ptr<juce::Drawable> loopNormal, loopHover, oneShotNormal, oneShotHover;
    bool loop = true;
};

} // namespace vexa
