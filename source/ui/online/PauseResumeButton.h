#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The small button of the download-all row in the downloads window: a pause
// sign while the queue runs, a play triangle while it is paused. It draws no
// text; its button text names what a click does. Message thread.
class PauseResumeButton : public juce::Button
{
public:
    PauseResumeButton();

    void setPaused (bool shouldBePaused);
    void togglePaused();
    bool isPaused() const noexcept { return paused; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 normalColour = Palette::white, overColour = Palette::hover;
    static constexpr float barWidth = 0.33f, barCorner = 0.87f;

private:
    bool paused = false;
    juce::String playPathData { "M11.52,7.85l-10,6A1,1,0,0,1,0,13V1A1,1,0,0,1,1.51.14l10,6A1,1,0,0,1,11.52,7.85Z" };
    juce::Path playPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PauseResumeButton)
};

} // namespace vexa
