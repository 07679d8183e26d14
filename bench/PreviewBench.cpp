// Cost of one 512-frame block at 48 kHz: a plain preview, a stretched preview
// (sample at 95 BPM played at 120) and, for comparison, a bare Rubber Band
// real-time stretcher with the same options on the same audio.

#include "engine/TimeStretchSampler.h"
#include "platform/MainLog.h"
#include "state/SampleFile.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <rubberband/RubberBandStretcher.h>

#include <random>

namespace
{
constexpr double rate = 48000.0;
// A block lasts 512 / 48,000 s, about 10.7 ms: the time within which a real-time host needs it
// rendered.
constexpr int block = 512;
constexpr double sampleTempo = 95.0;
constexpr double hostTempo = 120.0;
constexpr int seconds = 20;

// A stereo loop with a few partials and some noise, written once.
const juce::File& benchFile()
{
    // The lambda runs on the first call only, so the benchmarks that need the file share one.
    static const juce::File file = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("preview-bench.wav");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (f));
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
        // The writer owns the stream by now and will delete it; keeping it here too would delete
        // it twice.
        stream.release();
        juce::AudioBuffer<float> buffer (2, (int) rate);
        // A fixed seed gives the same noise in every run.
        std::mt19937 noise (3);
        std::uniform_real_distribution<float> white (-0.05f, 0.05f);

        for (int s = 0; s < seconds; ++s)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Time runs on across the one-second buffers (s = 1, i = 0 gives t = 1.0), so the
                // partials don't jump where two buffers meet.
                const auto t = (double) (s * buffer.getNumSamples() + i) / rate;
                const auto tone = 0.2 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                  + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t)
                                  + 0.05 * std::sin (juce::MathConstants<double>::twoPi * 1760.0 * t);
                buffer.setSample (0, i, (float) tone + white (noise));
                buffer.setSample (1, i, (float) tone + white (noise));
            }

            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }

        // Leaving the lambda destroys the writer, which completes the WAV header before a caller
        // can open the file.
        return f;
    }();
    return file;
}

void renderPreview (benchmark::State& state, bool stretch)
{
    juce::SharedResourcePointer<vexa::MainLog> log;
    vexa::TimeStretchSampler sampler (*log);
    sampler.setStretchEnabled (stretch);
    sampler.setZeroLatency (true);
    sampler.setFiltersEnabled (false);
    // The benchmark library picks the number of iterations, which may play past the end of the
    // sample; looping keeps audio coming.
    sampler.setLoopPreview (true);
    sampler.setSnapSetting (1);
    sampler.setTempo (hostTempo);
    sampler.prepare (block, rate);

    vexa::SampleFile item;
    item.setFile (benchFile());
    item.setTempo (sampleTempo);
    sampler.setSampleFile (item);
    // Loading has to be over before the trigger, or the blocks timed below could be rendered
    // without the sample.
    sampler.waitUntilLoaded (30000);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    sampler.trigger();

    // Renders 50 blocks, 25,600 frames or about 0.53 s, untimed, so that the start of playback
    // stays out of the figures.
    for (int i = 0; i < 50; ++i)
        sampler.render (buffer, midi, block);

    for (auto _ : state)
    {
        sampler.render (buffer, midi, block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

}

void plainPreviewBlock (benchmark::State& state) { renderPreview (state, false); }
void stretchedPreviewBlock (benchmark::State& state) { renderPreview (state, true); }

// The same audio through a bare stretcher with the sampler's options and
// ratio, fed and drained the way the sampler does it.
void bareRubberBand (benchmark::State& state, bool warmedUp)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        benchFile().createInputStream().release(), true));
    // The whole file is held in memory, so no disk reads fall into the timed loop.
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    Stretcher stretcher ((size_t) rate, 2, Stretcher::OptionProcessRealTime | Stretcher::OptionPitchHighQuality, 1.0,
                         1.0);
    // Matches the input buffer's 8,192 frames; both feeding loops below cap their chunks at this
    // size.
    stretcher.setMaxProcessSize (8192);
    juce::AudioBuffer<float> input (2, 8192), output (2, block);

    // The sampler runs its stretcher through every ratio it may meet when it
    // creates it (so the audio thread never allocates); this one may match it.
    if (warmedUp)
    {
        input.clear();

        // The first pass raises the ratio from 2^-2 = 0.25 to 2^7 = 128 in quarter octaves, and
        // the second comes back down from 128 to 0.25, so each ratio is met from both directions.
        for (int pass = 0; pass < 2; ++pass)
            for (auto octave = -2.0; octave <= 7.0; octave += 0.25)
            {
                stretcher.setTimeRatio (std::pow (2.0, pass == 0 ? octave : 5.0 - octave));

                for (int chunk = 0; chunk < 4; ++chunk)
                {
                    // At least one frame goes in even when the stretcher asks for none, and never
                    // more than the buffer holds.
                    stretcher.process (input.getArrayOfReadPointers(),
                                       (size_t) juce::jlimit (1, 8192, (int) stretcher.getSamplesRequired()), false);

                    while (stretcher.available() > 0)
                        stretcher.retrieve (output.getArrayOfWritePointers(),
                                            (size_t) std::min (stretcher.available(), block));
                }
            }

        // Drops what the silent warm-up left inside the stretcher, so the real audio starts from a
        // clean state.
        stretcher.reset();
    }

    // The ratio is output length over input length: 95 / 120 is about 0.79, so a block of 512
    // frames uses up about 647 frames of the sample.
    stretcher.setTimeRatio (sampleTempo / hostTempo);

    int position = 0;

    // Feeds the stretcher as many frames as it asks for until a whole block is ready, then takes
    // out at most one block. Frames beyond that stay inside for the next call, so the number of
    // process calls, and with it the cost, can differ from block to block.
    auto blockOnce = [&] {
        while (stretcher.available() < block)
        {
            const auto n = std::min ((int) stretcher.getSamplesRequired(), 8192);

            // With nothing asked for, the loop would never end; the retrieve below then takes
            // whatever is there.
            if (n <= 0)
                break;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    input.setSample (ch, i, audio.getSample (ch, (position + i) % audio.getNumSamples()));

            // The position wraps at the end of the audio, as the reads above do, so the input
            // loops without a gap.
            position = (position + n) % audio.getNumSamples();
            stretcher.process (input.getArrayOfReadPointers(), (size_t) n, false);
        }

        stretcher.retrieve (output.getArrayOfWritePointers(), (size_t) std::min (stretcher.available(), block));
    };

    for (int i = 0; i < 50; ++i)
        blockOnce();

    for (auto _ : state)
    {
        blockOnce();
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

}

void bareRubberBandBlock (benchmark::State& state) { bareRubberBand (state, false); }
void bareWarmedRubberBandBlock (benchmark::State& state) { bareRubberBand (state, true); }
} // namespace

BENCHMARK (plainPreviewBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (stretchedPreviewBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (bareRubberBandBlock)->Unit (benchmark::kMicrosecond);
// Against the benchmark above, this one shows what the warm-up alone changes, since everything
// else is the same.
BENCHMARK (bareWarmedRubberBandBlock)->Unit (benchmark::kMicrosecond);
