#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// The 22 x 2 bar under the drag button filling while the processed copy for
// a drag is rendered. Message thread.
class RenderProgress : public ActionComponent
{
public:
    RenderProgress();
    void paint (juce::Graphics&) override;

    static constexpr int width = 22, height = 2;
    static constexpr juce::uint32 backgroundColour = Palette::lighter, barColour = Palette::accent;

private:
    juce::Path background;
};

} // namespace vexa
