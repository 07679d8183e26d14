#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/PreviewShapeButton.h"
#include "ui/kit/ActionComponent.h"

namespace vexa
{

class HostState;

// Play or Stop of the preview, whichever fits the preview's state; both
// pulse blue while a quantised start waits for the host's next boundary.
// Message thread.
class PreviewButton : public ActionComponent,
                      private juce::Timer
{
public:
    PreviewButton();
    ~PreviewButton() override;

    void init() override;
    void resized() override;

    // Playing state and whether a start is pending, from the state's change messages.
    void update (bool playing, bool launchPending);

    PreviewShapeButton& getPlayButton() noexcept { return playButton; }
    PreviewShapeButton& getStopButton() noexcept { return stopButton; }
    bool isPlaying() const noexcept { return playing; }
    bool isPulsing() const { return isTimerRunning(); }
    void timerCallback() override;

    static constexpr int pulseMs = 50;
    static constexpr juce::uint32 restColour = Palette::white, pendingColour = Palette::accent, waitingStopColour = Palette::warning;

private:
    void toggle();

    PreviewShapeButton playButton { PreviewShapeButton::Shape::play }, stopButton { PreviewShapeButton::Shape::stop };
    bool playing = false;
    HostState* host = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewButton)
};

} // namespace vexa
