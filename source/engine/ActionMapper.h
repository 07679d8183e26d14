#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace vexa
{

class ProcessorController;

// Turns the host parameters Random and RandomBack into sample selections.
// parameterChanged may run on any thread, the audio thread included, so it
// only counts the switch-ons; dispatchPending runs them on the message thread.
class ActionMapper : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ActionMapper() = default;

    void setController (ProcessorController* controllerToUse) noexcept { controller = controllerToUse; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Message thread: runs each counted switch-on once. True when it ran any.
    bool dispatchPending();

private:
    ProcessorController* controller = nullptr;
    std::atomic<int> pendingRandom { 0 };
    std::atomic<int> pendingRandomBack { 0 };

    JUCE_DECLARE_NON_COPYABLE (ActionMapper)
};

} // namespace vexa
