#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/ArrowHoverButton.h"
#include "ui/kit/Palette.h"

#include <array>
#include <atomic>

namespace vexa
{

// "Playback:" with a picture of the selected sample's direction (forward,
// reverse and the two ping-pong orders) between two arrows; a click cycles
// it. setMode may be called from any thread; the rest runs on the message
// thread.
class SamplePlaybackMode : public ActionComponent,
                           public juce::SettableTooltipClient
{
public:
    SamplePlaybackMode();

    void setMode (int mode);
    int getMode() const noexcept { return mode.load(); }

    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    static constexpr int directionCount = 4;

private:
    void stepBack();

    // Normal and mouse-over pictures per direction, then the fallback.
    std::array<std::unique_ptr<juce::Drawable>, directionCount * 2 + 1> pictures;
    ArrowHoverButton previousButton { {}, 0.5f, juce::Colour (Palette::dimGrey), juce::Colour (Palette::hover) };
    ArrowHoverButton nextButton { {}, 0.0f, juce::Colour (Palette::dimGrey), juce::Colour (Palette::hover) };
    std::atomic<int> mode { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlaybackMode)
};

} // namespace vexa
