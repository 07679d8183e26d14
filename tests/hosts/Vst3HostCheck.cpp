// Loads the built VST3 bundle through the framework's VST3 hosting code, as a
// host would, and checks what the plug-in announces and that it runs.

#include "Vst3DamagedChunkCheck.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
    int failures = 0;

    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok   " : "FAIL ") << what << std::endl;
        if (! ok)
            ++failures;
    }

    int runCheck (const juce::String& bundlePath)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (bundlePath).getFullPathName());

        check (found.size() == 1, "bundle holds one plug-in (" + juce::String (found.size()) + ")");
        if (found.isEmpty())
            return 1;

        const auto& desc = *found.getFirst();
        check (desc.name == "Vexa Tonalith", "name is " + desc.name);
        check (desc.manufacturerName == "Vexa", "maker is " + desc.manufacturerName);
        check (desc.isInstrument, "is an instrument");

        juce::String error;
        auto instance = format.createInstanceFromDescription (desc, 48000.0, 512, error);
        check (instance != nullptr, "instantiates " + error);
        if (instance == nullptr)
            return 1;

        check (instance->getName() == "Vexa Tonalith", "instance name " + instance->getName());
        check (instance->getBusCount (true) == 0, "no input bus");
        check (instance->getBusCount (false) == 1, "one output bus");
        if (auto* bus = instance->getBus (false, 0))
        {
            check (bus->getName() == "Ouput", "output bus named " + bus->getName());
            check (bus->getNumberOfChannels() == 2, "output bus is stereo");
        }
        check (instance->acceptsMidi(), "accepts MIDI");
        check (! instance->producesMidi(), "produces no MIDI");

        instance->setPlayConfigDetails (0, 2, 48000.0, 512);
        instance->prepareToPlay (48000.0, 512);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 10);
        float peak = 0.0f;

        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            instance->processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, buffer.getNumSamples()));
            midi.clear();
        }
        check (peak == 0.0f, "renders silence without a sample");

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        juce::MemoryBlock again;
        instance->getStateInformation (again);
        check (state == again, "state round-trips (" + juce::String ((int) state.getSize()) + " bytes)");

        instance->releaseResources();
        instance.reset();
        return failures == 0 ? 0 : 1;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vexa_vst3_host <bundle.vst3>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    if (const auto damagedChunkResult = vexa::hostcheck::runDamagedChunkMode (argc, argv); damagedChunkResult >= 0)
        return damagedChunkResult;

    const auto result = runCheck (juce::String (juce::CharPointer_UTF8 (argv[1])));
    std::cout << (result == 0 ? "VST3 host check passed" : "VST3 host check failed") << std::endl;
    return result;
}
