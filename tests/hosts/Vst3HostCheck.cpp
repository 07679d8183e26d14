// Loads the built VST3 bundle through the framework's VST3 hosting code, as a
// host would, and checks what the plug-in announces and that it runs.

#include "Vst3DamagedChunkCheck.h"
#include "Vst3SampleState.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <new>
#include <thread>

// Counts the allocations of the thread that has counting switched on: the
// plug-in's calls go through this program's operator new as well.
namespace
{
    thread_local bool countAllocations = false;
    std::atomic<long> countedAllocations { 0 };

    void* allocate (std::size_t size)
    {
        if (countAllocations)
            countedAllocations.fetch_add (1);

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

// Counts, on the thread that has counting switched on, each lock it had to
// wait for because another thread held it. The plug-in's locks go through
// this program's pthread_mutex_lock (the program exports its symbols).
namespace
{
    thread_local bool countLockWaits = false;
    std::atomic<long> countedLockWaits { 0 };
    std::atomic<long> countedLockCalls { 0 };
    using MutexLock = int (*) (pthread_mutex_t*);
    // Resolved before any thread counts.
    const auto nextMutexLock = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (countLockWaits)
    {
        countedLockCalls.fetch_add (1);
        const auto result = pthread_mutex_trylock (mutex);

        if (result != EBUSY)
            return result;

        countedLockWaits.fetch_add (1);
    }

    return nextMutexLock (mutex);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
    int failures = 0;

    void check (bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok   " : "FAIL ") << what << std::endl;
        if (! ok)
            ++failures;
    }

    struct ScopedAllocationCount
    {
        ScopedAllocationCount() { countedAllocations = 0; countAllocations = true; }
        ~ScopedAllocationCount() { countAllocations = false; }
        long count() const { return countedAllocations.load(); }
    };

    // What a host shows of the twelve parameters: ids (the VST3 ids the
    // framework derives from the plug-in's own), names, ranges and defaults.
    void checkParameters (juce::AudioPluginInstance& instance)
    {
        struct Expected
        {
            const char* id;
            const char* name;
            const char* lowest;
            const char* highest;
            double defaultValue;   // normalised
            int steps;             // 0: continuous
        };

        const auto gainDefault = (1.0000957 - 0.0630957) / (3.1622779 - 0.0630957);
        const Expected table[] = {
            { "Gain", "Gain", "-24.0dB", "+10.0dB", gainDefault, 0 },
            { "FiltersEnbabled", "Filters Enabled", "Off", "On", 0.0, 2 },
            { "HighPassCutoff", "High Pass Cutoff", "20Hz", "22.0kHz", 0.0, 0 },
            { "LowPassCutoff", "Low Pass Cutoff", "20Hz", "22.0kHz", 1.0, 0 },
            { "FadeIn", "Fade In", "0.0%", "100.0%", 0.0, 0 },
            { "FadeOut", "Fade Out", "0.0%", "100.0%", 0.0, 0 },
            { "Random", "Random", "Off", "On", 0.0, 2 },
            { "RandomBack", "Random Back", "Off", "On", 0.0, 2 },
            { "MIDImode", "MIDI Mode", "Loop", "Stop", 0.0, 3 },
            { "PlaybackMode", "Playback Mode", "Forward", "Ping-pong - reverse-forward", 0.0, 4 },
            { "StretchType", "Stretch Type", "Normal", "Smooth", 0.0, 3 },
            { "Transpose", "Transpose", "-12:00", "+12:00", 0.5, 0 },
        };

        // The framework's VST3 client adds the host's bypass and one parameter per
        // MIDI controller and channel, through which VST3 hosts deliver controllers.
        juce::Array<juce::AudioProcessorParameter*> params;
        int controllerParams = 0;
        for (auto* p : instance.getParameters())
        {
            if (p->getName (100).startsWith ("MIDI CC "))
                ++controllerParams;
            else if (p != instance.getBypassParameter())
                params.add (p);
        }

        check (params.size() == 12, "twelve parameters besides the host's bypass and "
                                        + juce::String (controllerParams) + " MIDI controller parameters ("
                                        + juce::String (params.size()) + ")");

        for (int i = 0; i < juce::jmin (12, params.size()); ++i)
        {
            const auto& e = table[i];
            auto* p = params[i];
            const auto vst3Id = juce::String ((int) (juce::String (e.id).hashCode() & 0x7fffffff));
            const auto id = dynamic_cast<juce::HostedAudioProcessorParameter*> (p) != nullptr
                                ? dynamic_cast<juce::HostedAudioProcessorParameter*> (p)->getParameterID()
                                : juce::String();
            const auto what = juce::String (i) + " " + e.id + ": ";

            check (id == vst3Id, what + "id " + id);
            check (p->getName (100) == e.name, what + "name " + p->getName (100));
            check (p->getText (0.0f, 100) == e.lowest, what + "lowest " + p->getText (0.0f, 100));
            check (p->getText (1.0f, 100) == e.highest, what + "highest " + p->getText (1.0f, 100));
            check (std::abs (p->getDefaultValue() - e.defaultValue) < 1.0e-3,
                   what + "default " + juce::String (p->getDefaultValue()));
            check (e.steps == 0 ? p->getNumSteps() > 1000 : p->getNumSteps() == e.steps,
                   what + "steps " + juce::String (p->getNumSteps()));
        }
    }

    // The layouts a host may propose and the program list it shows.
    void checkLayoutsAndPrograms (juce::AudioPluginInstance& instance)
    {
        const auto original = instance.getBusesLayout();

        auto mono = original;
        mono.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
        check (! instance.setBusesLayout (mono), "a mono output is refused");
        check (instance.getBusesLayout() == original, "the stereo output stays");

        check (instance.getNumPrograms() <= 1, "at most one program (" + juce::String (instance.getNumPrograms()) + ")");
        check (instance.getProgramName (0).isEmpty(), "the program has no name (" + instance.getProgramName (0) + ")");
        check (instance.getTailLengthSeconds() == 0.0, "no tail");
    }

    // Names the file as the selected sample in the plug-in's state chunk.
    void selectSampleThroughState (juce::AudioPluginInstance& instance, const juce::File& sample)
    {
        juce::MemoryBlock hostChunk;
        instance.getStateInformation (hostChunk);
        const auto edited = vexa::hostcheck::withSelectedSample (hostChunk, sample);
        check (! edited.isEmpty(), "the host keeps the component's chunk, a WAVE tree");

        if (! edited.isEmpty())
            instance.setStateInformation (edited.getData(), (int) edited.getSize());
    }

    // A minute of audio in 512-sample blocks with MIDI notes, as a host's
    // audio thread would play it, counting every allocation on that thread.
    void checkAMinuteWithoutAllocation (juce::AudioPluginInstance& instance)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        // A sample the state names as the selected sample; it is in no library,
        // so the plug-in does not load it and the notes below play nothing.
        const auto sample = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("host-check-tone.wav");
        {
            sample.deleteFile();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (sample), rate, 2, 16, {}, 0));
            juce::AudioBuffer<float> tone (2, (int) rate);
            for (int i = 0; i < tone.getNumSamples(); ++i)
                tone.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
            tone.copyFrom (1, 0, tone, 0, 0, tone.getNumSamples());
            check (writer != nullptr && writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples()),
                   "wrote a tone to play");
        }

        selectSampleThroughState (instance, sample);

        // The instance starts up from a posted message on a thread of its own,
        // which takes milliseconds; the VST3 client clears the host's buffers,
        // so the start is not visible from here. Give it a generous second.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

        {
            ScopedAllocationCount counting;
            juce::MemoryBlock chunk;
            instance.getStateInformation (chunk);
            check (counting.count() > 0, "the allocation counter sees the plug-in's allocations");
        }

        const auto blocks = (int) (60.0 * rate / block);
        long allocations = 0;
        float peak = 0.0f;

        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            if (b % 50 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 7);
            if (b % 50 == 25)
                midi.addEvent (juce::MidiMessage::noteOff (1, 60), 3);

            buffer.clear();
            ScopedAllocationCount counting;
            instance.processBlock (buffer, midi);
            allocations += counting.count();
            peak = juce::jmax (peak, buffer.getMagnitude (0, block));

            // Let the message thread run now and then, as it does in a host.
            if (b % 100 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        // The tone is in no library: a state may name it, but the plug-in never opens it.
        check (peak == 0.0f, "a sample outside the library, named by the state, stays unopened (peak "
                                 + juce::String (peak) + ")");
        check (allocations == 0, "a minute of audio (" + juce::String (blocks) + " blocks) with "
                                     + juce::String (allocations) + " allocations on the audio thread");
    }

    // The bundle's plug-in, ready to play stereo at the rate and block size.
    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (const juce::String& bundlePath, double rate, int block)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, juce::File (bundlePath).getFullPathName());
        juce::String error;
        auto instance = found.isEmpty() ? nullptr : format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
        check (instance != nullptr, "instantiates " + error);

        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (0, 2, rate, block);
            instance->prepareToPlay (rate, block);
        }

        return instance;
    }

    // End to end: a state names a sample of the library that the test seeded
    // in this HOME; once the instance has started up and taken the state, note
    // 60 plays that sample. The output must be the file's audio: the best
    // alignment of each channel with the file (the instance's latency shifts
    // it) correlates almost perfectly over half a second.
    int runLibrarySampleCheck (const juce::String& bundlePath, const juce::File& sample)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;

        juce::AudioBuffer<float> expected;
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (sample), true));
            check (reader != nullptr && reader->sampleRate == rate && reader->numChannels == 2,
                   "the seeded sample reads as 48 kHz stereo: " + sample.getFullPathName());
            if (reader == nullptr)
                return 1;

            expected.setSize (2, (int) reader->lengthInSamples);
            reader->read (&expected, 0, expected.getNumSamples(), 0, true, true);
        }

        auto instance = loadPrepared (bundlePath, rate, block);
        if (instance == nullptr)
            return 1;

        const auto captureLength = (int) (0.75 * rate);
        juce::AudioBuffer<float> captured (2, captureLength + block);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // A host's audio device asks for the next block once the one before
        // has played: the instance's reader thread, which keeps the frames
        // ahead of the voice, has a block's wall time for each block, as in a
        // real host (rendered back to back, the voice outran it and paused).
        const auto blockMs = 1000.0 * block / rate;
        double nextBlockDue = 0.0;
        const auto waitForTheDevice = [&]
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();

            if (nextBlockDue > now)
                juce::Thread::sleep ((int) std::ceil (nextBlockDue - now));

            nextBlockDue = juce::jmax (now, nextBlockDue) + blockMs;
        };

        // Each channel against the file: the lag (the instance's latency, or
        // the wait for the sample) with the highest normalised correlation
        // over half a second.
        const auto checkIsTheSample = [&] (const juce::String& what)
        {
            const auto window = (int) (0.5 * rate);
            const auto maxLag = captureLength - window;

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto* out = captured.getReadPointer (ch);
                const auto* in = expected.getReadPointer (ch);
                double best = 0.0;
                int bestLag = -1;

                for (int lag = 0; lag < maxLag; ++lag)
                {
                    double dot = 0.0, outEnergy = 0.0, inEnergy = 0.0;

                    for (int i = 0; i < window; i += 4)
                    {
                        dot += (double) out[lag + i] * in[i];
                        outEnergy += (double) out[lag + i] * out[lag + i];
                        inEnergy += (double) in[i] * in[i];
                    }

                    const auto correlation = outEnergy > 0.0 && inEnergy > 0.0 ? dot / std::sqrt (outEnergy * inEnergy) : 0.0;

                    if (correlation > best)
                    {
                        best = correlation;
                        bestLag = lag;
                    }
                }

                check (best > 0.99, what + ": channel " + juce::String (ch) + " is the sample's audio (correlation "
                                        + juce::String (best, 5) + " at a lag of " + juce::String (bestLag) + " samples)");
            }
        };

        // A host restores a project and plays at once, while the instance
        // still starts up and opens the library on threads of its own: the
        // note waits for the sample the state names and is never lost. The
        // host's message thread runs between blocks.
        {
            selectSampleThroughState (*instance, sample);
            const auto deadline = juce::Time::getMillisecondCounter() + 30000;
            int blocksBefore = 0;
            int at = -1;

            while (at < captureLength && juce::Time::getMillisecondCounter() < deadline)
            {
                midi.clear();

                if (blocksBefore == 0 && at < 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

                buffer.clear();
                waitForTheDevice();
                instance->processBlock (buffer, midi);

                if (at < 0 && buffer.getMagnitude (0, block) > 0.01f)
                    at = 0;

                if (at >= 0)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        captured.copyFrom (ch, at, buffer, ch, 0, block);

                    at += block;
                }
                else
                {
                    ++blocksBefore;
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                }
            }

            check (at >= captureLength, "the note played at once after the restore sounds when its sample is ready ("
                                            + juce::String (blocksBefore) + " blocks later)");

            if (at >= captureLength)
                checkIsTheSample ("the first note");

            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
        }

        // Restored again once the instance runs: restore, play, and look again
        // until the note sounds or the time is up.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;
        bool sounded = false;
        int attempts = 0;

        const auto playNote = [&]
        {
            captured.clear();
            for (int at = 0; at < captureLength; at += block)
            {
                midi.clear();
                if (at == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

                buffer.clear();
                waitForTheDevice();
                instance->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    captured.copyFrom (ch, at, buffer, ch, 0, block);
            }

            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
            buffer.clear();
            instance->processBlock (buffer, midi);
            return captured.getMagnitude (0, captureLength) > 0.01f;
        };

        while (! sounded && juce::Time::getMillisecondCounter() < deadline)
        {
            ++attempts;
            selectSampleThroughState (*instance, sample);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
            sounded = playNote();
        }

        check (sounded, "note 60 plays the restored library sample (after " + juce::String (attempts) + " tries)");

        // The first note may have waited for the sample to load; the next one
        // finds it loaded and is compared with the file.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        sounded = sounded && playNote();

        if (sounded)
            checkIsTheSample ("the next note");

        instance->releaseResources();
        instance.reset();
        return failures == 0 ? 0 : 1;
    }

    // A host automates every parameter in every block, from its audio thread,
    // while a sample plays, the editor is open and the message thread runs
    // (where the host also hands the changes to the plug-in's controller):
    // the audio thread never waits on a lock and never allocates.
    int runAutomationCheck (const juce::String& bundlePath, const juce::File& sample)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 256;

        auto instance = loadPrepared (bundlePath, rate, block);
        if (instance == nullptr)
            return 1;
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        check (editor != nullptr, "the editor opens");

        juce::Array<juce::AudioProcessorParameter*> params;
        for (auto* p : instance->getParameters())
            if (! p->getName (100).startsWith ("MIDI CC ") && p != instance->getBypassParameter())
                params.add (p);

        check (params.size() == 12, "twelve parameters to automate");

        // The sample plays: restore a state naming it and play until it sounds.
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        bool sounded = false;

        for (const auto deadline = juce::Time::getMillisecondCounter() + 30000; ! sounded && juce::Time::getMillisecondCounter() < deadline;)
        {
            selectSampleThroughState (*instance, sample);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

            for (int b = 0; b < 8 && ! sounded; ++b)
            {
                buffer.clear();
                instance->processBlock (buffer, midi);
                midi.clear();
                sounded = buffer.getMagnitude (0, block) > 0.0f;
            }
        }

        check (sounded, "the sample plays");

        std::atomic<bool> done { false };
        long waits = 0, allocations = 0;
        int blocks = 0;

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> audioBuffer (2, block);
            juce::MidiBuffer audioMidi;
            juce::Random random (46);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (3);

            // As fast as it goes (as a host renders ahead), for a few seconds.
            for (blocks = 0; std::chrono::steady_clock::now() < end; ++blocks)
            {
                for (auto* p : params)
                    p->setValue (random.nextFloat());

                if (blocks % 64 == 0)
                    audioMidi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);

                audioBuffer.clear();
                countedLockWaits = 0;
                countLockWaits = true;
                {
                    ScopedAllocationCount counting;
                    instance->processBlock (audioBuffer, audioMidi);
                    allocations += counting.count();
                }
                countLockWaits = false;
                waits += countedLockWaits.load();
                audioMidi.clear();
            }

            done = true;
        });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        audio.join();
        std::cout << "lock waits " << waits << " of " << countedLockCalls.load() << " lock calls" << std::endl;
        check (waits == 0, juce::String (blocks) + " automated blocks with " + juce::String (waits)
                               + " waits for a lock on the audio thread");
        check (allocations == 0, juce::String (blocks) + " automated blocks with " + juce::String (allocations)
                                     + " allocations on the audio thread");

        editor.reset();
        instance->releaseResources();
        instance.reset();
        return failures == 0 ? 0 : 1;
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

        checkParameters (*instance);
        checkLayoutsAndPrograms (*instance);
        checkAMinuteWithoutAllocation (*instance);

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
    // As DAWs do: a write to a socket or pipe whose reader has gone (the
    // framework's own message queue while it shuts down) is an error to
    // handle, not the end of the host.
    std::signal (SIGPIPE, SIG_IGN);

    if (argc < 2)
    {
        std::cerr << "usage: vexa_vst3_host <bundle.vst3>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    if (const auto damagedChunkResult = vexa::hostcheck::runDamagedChunkMode (argc, argv); damagedChunkResult >= 0)
        return damagedChunkResult;

    if (argc == 4 && juce::String (argv[1]) == "--library-sample")
    {
        const auto result = runLibrarySampleCheck (juce::String (juce::CharPointer_UTF8 (argv[2])),
                                                   juce::File (juce::String (juce::CharPointer_UTF8 (argv[3]))));
        std::cout << (result == 0 ? "VST3 library sample check passed" : "VST3 library sample check failed") << std::endl;
        return result;
    }

    if (argc == 4 && juce::String (argv[1]) == "--automation")
    {
        const auto result = runAutomationCheck (juce::String (juce::CharPointer_UTF8 (argv[2])),
                                                juce::File (juce::String (juce::CharPointer_UTF8 (argv[3]))));
        std::cout << (result == 0 ? "VST3 automation check passed" : "VST3 automation check failed") << std::endl;
        return result;
    }

    const auto result = runCheck (juce::String (juce::CharPointer_UTF8 (argv[1])));
    std::cout << (result == 0 ? "VST3 host check passed" : "VST3 host check failed") << std::endl;
    return result;
}
