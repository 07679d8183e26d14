#include "ui/sampleview/PowerAttachment.h"

namespace vexa
{

PowerAttachment::~PowerAttachment()
{
    // The binding goes before the switch it holds.
    attachment.reset();
}

void PowerAttachment::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment.reset();
    parameter = state.getParameter (parameterId);
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, parameterId, button);
}

} // namespace vexa
