#include "engine/TonalithPluginProcessor.h"

#include "ui/shell/VexaWaveEditor.h"

namespace vexa
{

juce::AudioProcessor::BusesProperties TonalithPluginProcessor::makeBusesProperties()
{
    return BusesProperties().withOutput (outputBusName, juce::AudioChannelSet::stereo(), true);
}

TonalithPluginProcessor::TonalithPluginProcessor()
    : juce::AudioProcessor (makeBusesProperties())
{
}

TonalithPluginProcessor::~TonalithPluginProcessor() = default;

void TonalithPluginProcessor::prepareToPlay (double, int) {}

void TonalithPluginProcessor::releaseResources() {}

bool TonalithPluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty()
        && layouts.outputBuses.size() == 1
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void TonalithPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorEditor* TonalithPluginProcessor::createEditor()
{
    return new VexaWaveEditor (*this);
}

bool TonalithPluginProcessor::hasEditor() const { return true; }

const juce::String TonalithPluginProcessor::getName() const { return JucePlugin_Name; }

bool TonalithPluginProcessor::acceptsMidi() const { return true; }
bool TonalithPluginProcessor::producesMidi() const { return false; }
bool TonalithPluginProcessor::isMidiEffect() const { return false; }
double TonalithPluginProcessor::getTailLengthSeconds() const { return 0.0; }

int TonalithPluginProcessor::getNumPrograms() { return 1; }
int TonalithPluginProcessor::getCurrentProgram() { return 0; }
void TonalithPluginProcessor::setCurrentProgram (int) {}
const juce::String TonalithPluginProcessor::getProgramName (int) { return {}; }
void TonalithPluginProcessor::changeProgramName (int, const juce::String&) {}

void TonalithPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
}

void TonalithPluginProcessor::setStateInformation (const void*, int) {}

} // namespace vexa

// The framework's plug-in clients create every instance through this.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vexa::TonalithPluginProcessor();
}
