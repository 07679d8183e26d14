/*
 * Gives code that reads an audio processor's parameters the host layout on a processor that leaves
 * audio untouched. A test builds one, changes values through set and passes state to the code that
 * reads them.
 */
#pragma once

#include "engine/HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vexa::test
{

// A processor that only carries the host parameters, for code that reads them
// (a render) without a whole plug-in instance.
class ParameterHost : public juce::AudioProcessor
{
public:
    ParameterHost() : state (*this, nullptr, "PARAMETERS", HostParameters::createLayout()) {}

    // Takes the value in the parameter's own units and converts it, as setValueNotifyingHost
    // expects 0 to 1: on a linear range of 0 to 200, 50 is sent as 0.25. The id has to be one that
    // createLayout defines.
    void set (const juce::String& id, float value)
    {
        auto* parameter = state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const juce::String getName() const override { return "parameters"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state;
};

} // namespace vexa::test
