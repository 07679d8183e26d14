#pragma once

#include "ui/sampleview/SampleFadeOverlay.h"
#include "ui/sampleview/SampleMarkerFlag.h"
#include "ui/kit/ActionComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vexa
{

class LayoutState;
class SelectedSampleState;

// The start and end flags and the fade shading of the selected sample, on
// the editor's floating layer exactly over the waveform. A dragged flag moves
// the sampler's marker live; on release the place is snapped (not with Alt)
// and stored, or the flag goes back when refused. Empty places let clicks
// through to the waveform. Message thread; the fade parameters' callbacks
// only store atomics.
class SamplePropertiesOverlay : public ActionComponent,
                                public juce::ChangeListener,
                                public juce::AudioProcessorValueTreeState::Listener,
                                private juce::Timer
{
public:
    SamplePropertiesOverlay();
    ~SamplePropertiesOverlay() override;

    void init() override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    SampleMarkerFlag& getStartFlag() noexcept { return startMarker; }
    SampleMarkerFlag& getEndFlag() noexcept { return endMarker; }
    juce::Component& getFadeInOverlay() noexcept { return fadeInOverlay; }
    juce::Component& getFadeOutOverlay() noexcept { return fadeOutOverlay; }

    static constexpr int fadePollMs = 50;

private:
    void timerCallback() override;
    void placeFadeIn (float length);
    void placeFadeOut (float length);
    double viewStart() const;
    double viewRange() const;

    double savedStart = 0.0, savedEnd = 0.0;
    SampleMarkerFlag startMarker { true }, endMarker { false };
    SampleFadeOverlay fadeInOverlay { true }, fadeOutOverlay { false };
    SampleMarkerFlag* draggedMarker = nullptr;
    juce::Point<int> grabOffset;
    SelectedSampleState* selected = nullptr;
    LayoutState* layout = nullptr;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::atomic<bool> fadeChanged { false }, fadeChangedIsIn { false };
    std::atomic<float> fadeChangedValue { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePropertiesOverlay)
};

} // namespace vexa
