#include "ui/shell/VexaWaveEditor.h"

#include "engine/TonalithPluginProcessor.h"
#include "state/LayoutState.h"

namespace vexa
{

VexaWaveEditor::VexaWaveEditor (TonalithPluginProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    setSize (LayoutState::defaultWidth, LayoutState::defaultHeight);
}

VexaWaveEditor::~VexaWaveEditor() = default;

void VexaWaveEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void VexaWaveEditor::resized() {}

} // namespace vexa
