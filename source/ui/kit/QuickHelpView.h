#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

class LayoutState;

// The description of the control under the mouse. A text that does not fit
// waits, scrolls slowly up to its end, rests, jumps back and starts again;
// a text that fits never moves. Message thread.
class QuickHelpView : public ActionComponent,
                      public juce::ChangeListener,
                      private juce::Timer
{
public:
    QuickHelpView();
    ~QuickHelpView() override;

    void init() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void paint (juce::Graphics&) override;

    // One scroll step, as the timer runs it.
    void step();

    float getScrollOffset() const noexcept { return scrollOffset; }
    int getPauseCounter() const noexcept { return pause; }
    bool isScrolling() const { return isTimerRunning(); }
    const juce::String& getDescription() const noexcept { return description; }

    static constexpr int timerIntervalMs = 66;
    static constexpr int startPause = 45;
    static constexpr int restartPause = 15;
    static constexpr float scrollStep = 0.25f;

private:
    void timerCallback() override { step(); }
    void measure();

    LayoutState* layoutState = nullptr;
    juce::String description;
    juce::TextLayout layout;
    int textHeight = 0;
    float scrollOffset = 0.0f;
    int pause = startPause;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickHelpView)
};

} // namespace vexa
