#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The blue rounded panel behind drop-down lists; its fill may run past or
// stop short of its bounds by the extensions its owner sets. Message thread.
class ListBoxBackground : public juce::Component
{
public:
    ListBoxBackground();

    void setExtension (int extraWidth, int extraHeight);

    void paint (juce::Graphics&) override;

    static constexpr juce::uint32 colour = Palette::menuBlue;
    static constexpr float cornerRadius = 2.0f;

private:
    int extensionX = 0, extensionY = 0;
};

} // namespace vexa
