// A second process for the tuning tests: loads a Scala file into a preview
// engine and plays every MIDI note 0..127 through it, with stretching off and
// on and transposed down an octave, not at all and up an octave, each pass at
// a host tempo and target key picked by the seed. A note that aborts, throws
// or hangs takes only this process down. Prints what it saw, then "done".
//
// Usage: vexa_tuning_program --scale FILE --sample FILE --seed N --home DIR [--frames F]

#include "programs/ProgramArguments.h"
#include "engine/ScalaScale.h"
#include "engine/TimeStretchSampler.h"
#include "platform/MainLog.h"
#include "state/SampleFile.h"

#include <juce_events/juce_events.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
// Peak resident memory of this process in kB.
juce::int64 peakMemoryKb()
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("VmHWM:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    return -1;
}
} // namespace

int main (int argc, char** argv)
{
    const ProgramArguments args (argc, argv);

    const juce::File scaleFile (args.valueOf ("--scale", {})), sampleFile (args.valueOf ("--sample", {}));
    const auto seed = args.valueOf ("--seed", "1").getLargeIntValue();
    const auto framesPerNote = juce::jmax (1, args.valueOf ("--frames", "2048").getIntValue());

    const auto home = args.valueOf ("--home", {});

    if (scaleFile == juce::File() || sampleFile == juce::File() || home.isEmpty())
    {
        std::cerr << "usage: vexa_tuning_program --scale FILE --sample FILE --seed N --home DIR [--frames F]\n";
        return 2;
    }

    // A log of its own: the lines it counts are this process's.
    juce::File (home).createDirectory();
    setenv ("HOME", home.toRawUTF8(), 1);

    // A runaway ends here as a failed allocation instead of filling the machine.
    const rlimit memoryLimit { 3ull << 30, 3ull << 30 };
    setrlimit (RLIMIT_AS, &memoryLimit);

    juce::ScopedJuceInitialiser_GUI gui;
    juce::SharedResourcePointer<vexa::MainLog> log;
    juce::Random random (seed);

    vexa::ScalaScale scale;
    const auto tuning = vexa::loadScalaTuning (scale, scaleFile, *log);
    std::cout << "tuning " << (tuning.has_value() ? "accepted" : "refused") << " degrees " << scale.count
              << std::endl;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    vexa::TimeStretchSampler sampler (*log);
    sampler.setZeroLatency (random.nextBool());
    sampler.setSnapSetting (1);
    sampler.setMidiPlaybackMode (0);
    sampler.prepare (block, rate);

    vexa::SampleFile item;
    item.setFile (sampleFile);
    item.setTempo (120.0);
    item.setKey (1);
    sampler.setSampleFile (item);

    if (! sampler.waitUntilLoaded (10000))
    {
        std::cout << "sample did not load" << std::endl;
        return 3;
    }

    if (tuning.has_value())
        sampler.setTuning (*tuning);

    const double tempos[] { 1.0, 45.0, 120.0, 174.0, 999.0 };
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    auto finite = true;
    int played = 0, sounded = 0;

    for (const auto stretch : { false, true })
    {
        for (const auto transpose : { -12.0, 0.0, 12.0 })
        {
            const auto tempo = tempos[random.nextInt ((int) std::size (tempos))];
            const auto key = random.nextInt (13);
            sampler.setStretchEnabled (stretch);
            sampler.setTranspose (transpose);
            sampler.setTempo (tempo);
            sampler.setTargetKey (key);
            std::cout << "pass stretch " << stretch << " transpose " << transpose << " tempo " << tempo << " key "
                      << key << std::endl;

            for (int note = 0; note < 128; ++note)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
                auto loudest = 0.0f;

                for (int done = 0; done < framesPerNote; done += block)
                {
                    sampler.render (buffer, midi, block);
                    midi.clear();

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < block; ++i)
                        {
                            const auto sample = buffer.getSample (ch, i);
                            finite = finite && std::isfinite (sample);
                            loudest = std::max (loudest, std::abs (sample));
                        }
                }

                midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
                sampler.render (buffer, midi, block);
                midi.clear();
                ++played;
                sounded += loudest > 0.0f ? 1 : 0;
            }
        }
    }

    int tuningLines = 0;

    for (const auto& line : juce::StringArray::fromLines (log->getLogFile().loadFileAsString()))
        tuningLines += line.contains ("TimeStretchSampler:: Tuning") ? 1 : 0;

    std::cout << "notes " << played << " sounded " << sounded << "\n"
              << "finite " << (finite ? "yes" : "no") << "\n"
              << "tuning-log-lines " << tuningLines << "\n"
              << "peak-memory-kb " << peakMemoryKb() << "\n"
              << "done" << std::endl;
    return 0;
}
