#pragma once

#include "ui/sampleview/PowerButton.h"
#include "ui/kit/LeftClickOnly.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vexa
{

// The filter switch bound to its host parameter. Its change message tells
// the owner of the control set that the switch was clicked. Message thread.
class PowerAttachment : public juce::ChangeBroadcaster
{
public:
    PowerAttachment() = default;
    ~PowerAttachment() override;

    void attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    LeftClickOnly<PowerButton> button;

private:
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (PowerAttachment)
};

} // namespace vexa
