#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{

class TonalithPluginProcessor;

// The plug-in window of one instance. Message thread only.
class VexaWaveEditor : public juce::AudioProcessorEditor
{
public:
    explicit VexaWaveEditor (TonalithPluginProcessor& processor);
    ~VexaWaveEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexaWaveEditor)
};

} // namespace vexa
