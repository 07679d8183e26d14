#pragma once

#include "ui/kit/ActionComponent.h"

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
    static constexpr juce::uint32 backgroundColour = 0xff333333, barColour = 0xff014bff;

private:
    juce::Path background;
};

} // namespace vexa
