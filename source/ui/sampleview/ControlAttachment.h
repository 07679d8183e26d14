#pragma once

#include "ui/sampleview/RotaryScrubControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vexa
{

// One knob bound to one host parameter. Its change message tells the owner
// of the control set that the value was edited; the owner decides what to
// store. Message thread.
class ControlAttachment : public juce::ChangeBroadcaster
{
public:
    ControlAttachment() = default;
    ~ControlAttachment() override;

    // Binds the knob to the parameter (its range, text and default).
    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    RotaryScrubControl control;

private:
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (ControlAttachment)
};

} // namespace vexa
