#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/CycleLabel.h"
#include "ui/sampleview/ParameterFollower.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/ArrowHoverButton.h"
#include "ui/kit/LeftClickOnly.h"

namespace vexa
{

class TimestretcherState;

// The stretch part of the playback bar: "DAW Sync" (stretch the preview to
// the host's tempo) and the stretch type, cycled by two arrows or a click on
// its name. Follows host automation of the type through a follower that
// brings the newest value to the message thread. Message thread.
class StretchPanel : public ActionComponent,
                     public juce::ChangeListener
{
public:
    StretchPanel();
    ~StretchPanel() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }
    CycleLabel& getTypeLabel() noexcept { return typeLabel; }
    juce::ToggleButton& getSyncToggle() noexcept { return syncToggle; }
    ParameterFollower& getTypeFollower() noexcept { return typeFollower; }

    static constexpr int panelWidth = 224;
    static constexpr int followIntervalMs = 100;
    static const juce::StringArray& typeNames();

private:
    void choosePreset (int preset);
    void applyHostType (float choice);

    ArrowHoverButton previousButton { {}, 0.5f, juce::Colour (Palette::dimGrey), juce::Colour (Palette::hover) };
    ArrowHoverButton nextButton { {}, 0.0f, juce::Colour (Palette::dimGrey), juce::Colour (Palette::hover) };
    CycleLabel typeLabel;
    LeftClickOnly<juce::ToggleButton> syncToggle { "DAW Sync" };
    TimestretcherState* stretchState = nullptr;
    ParameterFollower typeFollower;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StretchPanel)
};

} // namespace vexa
