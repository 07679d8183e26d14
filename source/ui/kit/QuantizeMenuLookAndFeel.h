#pragma once

#include "ui/kit/EditMenuLookAndFeel.h"

namespace vexa
{

// The quantise grid menu: a plain coloured background, the common item
// drawing and blue section-header bands. Message thread.
class QuantizeMenuLookAndFeel : public EditMenuLookAndFeel
{
public:
    explicit QuantizeMenuLookAndFeel (juce::Colour menuColour);

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
};

} // namespace vexa
