#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vexa
{

// Carries the changes of one host parameter to the message thread. The
// framework calls the listener on whatever thread changed the parameter
// (host automation, the audio thread): it only stores the value, and a
// message-thread timer hands the newest one to `apply`. No lock is shared
// with the message thread, and nothing is written back to the host.
class ParameterFollower : private juce::AudioProcessorValueTreeState::Listener,
                          private juce::Timer
{
public:
    ParameterFollower (std::function<void (float)> apply, int intervalMs);
    ~ParameterFollower() override;

    // Message thread. Listens to `id` (once; nothing when it does not exist).
    void attach (juce::AudioProcessorValueTreeState* parameters, const juce::String& id);
    void detach();
    bool isAttached() const noexcept { return parameters != nullptr; }

    // Message thread: hands over a waiting value now.
    void deliver();

private:
    void parameterChanged (const juce::String&, float newValue) override;
    void timerCallback() override { deliver(); }

    std::function<void (float)> apply;
    const int intervalMs;
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    juce::String parameterId;
    std::atomic<float> latest { 0.0f };
    std::atomic<bool> pending { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterFollower)
};

} // namespace vexa
