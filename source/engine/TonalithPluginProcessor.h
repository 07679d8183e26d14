#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa
{

// The host-facing processor of one plug-in instance. Host threads: the
// message thread for everything but processBlock, which runs on the audio
// thread.
class TonalithPluginProcessor : public juce::AudioProcessor
{
public:
    TonalithPluginProcessor();
    ~TonalithPluginProcessor() override;

    static juce::AudioProcessor::BusesProperties makeBusesProperties();

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    static constexpr const char* outputBusName = "Ouput";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonalithPluginProcessor)
};

} // namespace vexa
