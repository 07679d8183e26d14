#include "ui/sampleview/ControlAttachment.h"

namespace vexa
{

ControlAttachment::~ControlAttachment()
{
    // The binding goes before the knob it holds.
    attachment.reset();
}

void ControlAttachment::attach (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    attachment.reset();
    parameter = state.getParameter (parameterId);
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, control);
}

} // namespace vexa
