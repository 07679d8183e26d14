// A small VST3 host for the Windows bundle, run under wine: loads the bundle
// through the framework's VST3 hosting, makes an instance, plays it, saves and
// restores its state, restores a state naming a sample of the library seeded
// beforehand (vexa_windows_seed) and plays it, feeds it damaged state, and
// looks for the data folder and database the instance made. Prints one line
// per check; exit code 0 when every check passed.
//   vexa_windows_host <bundle.vst3> <seeded sample>

#include "Vst3SampleState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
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

// Runs the message loop (the instance starts up from a posted message)
// until the condition holds or the time is up.
bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    return true;
}

// Plays blocks with a note held; true when every sample was finite.
bool playBlocks (juce::AudioPluginInstance& plugin, int blocks, int blockSize, float& peak)
{
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    auto finite = true;

    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        midi.clear();

        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        plugin.processBlock (buffer, midi);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (channel, i);
                finite = finite && std::isfinite (sample);
                peak = juce::jmax (peak, std::abs (sample));
            }
        }
    }

    return finite;
}

// Restores a state naming the sample and plays note 60 for three quarters
// of a second, as a host's audio device would (a block's wall time each, so
// the instance's reader keeps ahead); again until it sounds or the time is
// up. The loudest output sample, 0 if it never sounded.
float playRestoredSample (juce::AudioPluginInstance& plugin, const juce::File& sample, int blockSize, int& attempts)
{
    juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    const auto blocks = (int) (0.75 * plugin.getSampleRate() / blockSize);
    const auto blockMs = 1000.0 * blockSize / plugin.getSampleRate();
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    auto peak = 0.0f;

    while (peak <= 0.01f && juce::Time::getMillisecondCounter() < deadline)
    {
        ++attempts;
        juce::MemoryBlock current;
        plugin.getStateInformation (current);
        const auto edited = vexa::hostcheck::withSelectedSample (current, sample);

        if (edited.isEmpty())
            return 0.0f;

        plugin.setStateInformation (edited.getData(), (int) edited.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        peak = 0.0f;
        auto due = juce::Time::getMillisecondCounterHiRes();

        for (int block = 0; block < blocks; ++block)
        {
            midi.clear();
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

            buffer.clear();
            due += blockMs;
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (due > now)
                juce::Thread::sleep ((int) std::ceil (due - now));

            plugin.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, blockSize));
        }

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }

    return std::isfinite (peak) ? peak : 0.0f;
}

// The framework's Windows hosting loads the module file itself, as Windows
// hosts did before bundles: given a bundle, its DLL for this architecture.
juce::String moduleFileOf (const juce::String& bundlePath)
{
    const juce::File bundle (bundlePath);

    if (! bundle.isDirectory())
        return bundlePath;

    const auto folder = sizeof (void*) == 8 ? "x86_64-win" : "x86-win";
    return bundle.getChildFile ("Contents").getChildFile (folder).getChildFile (bundle.getFileName()).getFullPathName();
}

int run (const juce::String& bundlePath, const juce::File& sample)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    auto& vst3 = *formats.getFormat (0);

    juce::OwnedArray<juce::PluginDescription> types;
    vst3.findAllTypesForFile (types, moduleFileOf (bundlePath));
    check (types.size() == 1, "the bundle describes one plug-in (" + juce::String (types.size()) + ")");

    if (types.isEmpty())
        return 1;

    check (types[0]->name == "Vexa Tonalith" && types[0]->isInstrument, "it is the instrument Vexa Tonalith (" + types[0]->name + ")");
    check (types[0]->version == "1.5.2", "its version is 1.5.2 (" + types[0]->version + ")");

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    juce::String error;
    auto plugin = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    check (plugin != nullptr, "an instance is made " + error);

    if (plugin == nullptr)
        return 1;

    check (plugin->getTotalNumOutputChannels() == 2, "it has one stereo output");
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    const auto dataFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Vexa");
    const auto database = dataFolder.getChildFile ("vexa.db3");
    check (runUntil ([&]
                     { return database.existsAsFile() && database.getSize() > 0; },
                     120000),
           "the data folder is made with its database: " + database.getFullPathName());

    float peak = 0.0f;
    check (playBlocks (*plugin, 200, blockSize, peak) && peak == 0.0f,
           "200 blocks of finite audio, silent with no sample selected (peak " + juce::String (peak) + ")");

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    check (saved.getSize() > 0, "it saves state (" + juce::String ((int) saved.getSize()) + " bytes)");

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    plugin->getStateInformation (again);
    check (again == saved, "its state comes back as it was saved");

    int attempts = 0;
    peak = playRestoredSample (*plugin, sample, blockSize, attempts);
    check (peak > 0.01f, "note 60 plays the library sample a restored state names (peak " + juce::String (peak) + " after "
                             + juce::String (attempts) + " restores): " + sample.getFullPathName());

    // Damaged state: cut short, overwritten, random; none may crash it.
    juce::Random random (44);
    juce::MemoryBlock cut (saved.getData(), saved.getSize() / 2);
    juce::MemoryBlock scrambled (saved);

    for (size_t i = 8; i < scrambled.getSize(); i += 7)
        scrambled[i] = (char) random.nextInt (256);

    juce::MemoryBlock noise (4096);

    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random.nextInt (256);

    for (const auto* damaged : { &cut, &scrambled, &noise })
        plugin->setStateInformation (damaged->getData(), (int) damaged->getSize());

    peak = 0.0f;
    check (playBlocks (*plugin, 20, blockSize, peak), "it plays on after damaged state");
    juce::MemoryBlock afterDamage;
    plugin->getStateInformation (afterDamage);
    check (afterDamage.getSize() > 0, "it saves state after damaged state");

    plugin->releaseResources();
    plugin.reset();
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: vexa_windows_host <bundle.vst3> <seeded sample>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const auto result = run (juce::String (juce::CharPointer_UTF8 (argv[1])), juce::File (juce::String (juce::CharPointer_UTF8 (argv[2]))));
    std::cout << (result == 0 ? "Windows VST3 host check passed" : "Windows VST3 host check failed") << std::endl;
    return result;
}
