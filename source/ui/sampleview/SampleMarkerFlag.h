#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// A start or end flag over the waveform: an 8-pixel triangle with its line
// down the whole height, on the left edge for the start and the right edge
// for the end. The end flag can be switched off (drawn hollow). Message thread.
class SampleMarkerFlag : public ActionComponent,
                         public juce::SettableTooltipClient
{
public:
    explicit SampleMarkerFlag (bool isStart);

    bool isStartFlag() const noexcept { return start; }
    bool isFlagEnabled() const noexcept { return enabled; }
    void setFlagEnabled (bool on);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static constexpr int width = 8;
    static constexpr juce::uint32 colour = Palette::white, overColour = Palette::hover, disabledColour = Palette::grey99;

private:
    const bool start;
    bool enabled = true;
    juce::Path path;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleMarkerFlag)
};

} // namespace vexa
