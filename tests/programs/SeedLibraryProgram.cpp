// Seeds the product's library database in this HOME, as a user's earlier
// scan would have: one library folder holding one sample, written here.
// Prints the sample's full path. The end-to-end VST3 host check then names
// that sample in a restored state.
//
// Usage: vexa_seed_library <library folder> [number of samples, default 1] [short]
// short: a tenth of a second of mono each, named after tags, for big libraries;
// files: the same, written only (no database: a new user's folder).

#include "database/LocalDataService.h"
#include "state/DataFolder.h"
#include "state/FileSourceInfo.h"
#include "state/LibraryState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

int main (int argc, char** argv)
{
    const auto count = argc >= 3 ? juce::String (argv[2]).getIntValue() : 1;
    const auto filesOnly = argc == 4 && juce::String (argv[3]) == "files";
    const auto isShort = filesOnly || (argc == 4 && juce::String (argv[3]) == "short");
    if (argc < 2 || argc > 4 || count < 1 || (argc == 4 && ! isShort))
    {
        std::cerr << "usage: vexa_seed_library <library folder> [number of samples] [short|files]" << std::endl;
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    const auto sample = root.getChildFile ("host-check-noise.wav");

    if (! root.createDirectory().wasOk())
    {
        std::cerr << "cannot make " << root.getFullPathName() << std::endl;
        return 1;
    }

    // A second of seeded noise each: not periodic, so only the sample itself matches it.
    const auto writeNoise = [isShort] (const juce::File& file, juce::int64 seed)
    {
        constexpr double rate = 48000.0;
        const auto channels = isShort ? 1 : 2;
        juce::AudioBuffer<float> noise (channels, isShort ? (int) rate / 10 : (int) rate);
        juce::Random random (seed);

        for (int i = 0; i < noise.getNumSamples(); ++i)
        {
            for (int channel = 0; channel < channels; ++channel)
                noise.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
        }

        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, isShort ? 16 : 24, {}, 0));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << std::endl;
            return false;
        }
        return true;
    };

    juce::Array<juce::File> samples { sample };
    const char* const tagWords[] = { "Kick", "Snare", "Hat", "Pad", "Bass", "Vocal", "FX", "Synth" };
    for (int i = 2; i <= count; ++i)
        samples.add (root.getChildFile (isShort ? juce::String (tagWords[i % 8]) + " " + juce::String (tagWords[(i / 8) % 8]) + " "
                                                      + juce::String (i) + ".wav"
                                                : "host-check-noise-" + juce::String (i) + ".wav"));
    for (int i = 0; i < samples.size(); ++i)
        if (! writeNoise (samples[i], 20261217 + i))
            return 1;

    if (filesOnly)
    {
        std::cout << sample.getFullPathName() << std::endl;
        return 0;
    }

    juce::SharedResourcePointer<vexa::LibraryState> library;
    juce::SharedResourcePointer<vexa::LocalDataService> database;
    const auto databaseFile = vexa::getDatabaseFile();

    if (! database->open (databaseFile, true))
    {
        std::cerr << "cannot open " << databaseFile.getFullPathName() << std::endl;
        return 1;
    }

    const auto [sourceId, rootFolderId] = database->sources().createSourceWithRoot (root, "host check library");
    const auto source = library->addSource (sourceId, root, rootFolderId, "host check library", vexa::FileSourceInfo {}, false);

    for (const auto& file : samples)
    {
        if (source == nullptr || ! database->files().addLocalFile (file, *source, {})
            || database->files().findFileByAbsolutePath (file.getFullPathName()) <= 0)
        {
            std::cerr << "cannot add " << file.getFullPathName() << " to the library" << std::endl;
            return 1;
        }
    }

    database->close();
    library->clear();
    std::cout << sample.getFullPathName() << std::endl;
    return 0;
}
