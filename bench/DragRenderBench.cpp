// Time to render a 10-second stereo 48 kHz sample for a drag with every edit
// that costs: stretched to the host's tempo, transposed, both filters, fades,
// trimmed. One case per transposition (-12 to +12 semitones) and tempo ratio
// (host tempo over the sample's, 0.5 to 2). Timed from the render's start to
// its finished work file, on the render thread with its pauses between
// slices; the debounce before it is not counted. "x realtime" is the audio's
// duration over the time taken; "x realtime cpu" over the render thread's own
// CPU time, which neither a loaded machine nor the pauses change. Beside it,
// in the same case and minutes, a bare Rubber Band stretcher with the
// render's options given the same audio with the same time ratio and pitch
// scale ("bare x realtime cpu"), and the render's CPU time over the bare run's
// ("cpu vs bare").

#include "controller/SharedServices.h"
#include "engine/DragAndDropExecutor.h"
#include "engine/ExternalFileDrag.h"
#include "engine/HostParameters.h"
#include "state/HostState.h"
#include "state/AudioLibraryItem.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SelectionTable.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"
#include "support/ParameterHost.h"
#include "support/ListServices.h"
#include "ProcessFigures.h"
#include "engine/PreviewStretcher.h"
#include "engine/StretchOptions.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <rubberband/RubberBandStretcher.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 10;
constexpr double sampleTempo = 100.0;

struct NoDrag : vexa::ExternalFileDrag
{
    void dragFiles (const juce::StringArray&) override {}
};

struct NoTable : vexa::SelectionTable
{
    bool writeIds (const juce::String&, const vexa::FileIdSet&) override { return true; }
    bool removeId (const juce::String&, int) override { return true; }
    bool fillFromQuery (const juce::String&, const vexa::SearchQuery&) override { return true; }
};

juce::File writeSample()
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("drag-render-bench.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    stream.release();
    juce::AudioBuffer<float> buffer (2, (int) rate);

    for (int s = 0; s < seconds; ++s)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto t = (double) (s * buffer.getNumSamples() + i) / rate;
            const auto tone = 0.2 * std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                              + 0.1 * std::sin (juce::MathConstants<double>::twoPi * 440.0 * t);
            buffer.setSample (0, i, (float) tone);
            buffer.setSample (1, i, (float) tone * 0.8f);
        }

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return file;
}

bool runUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

// The same stretch through the library alone: its real-time engine with the
// render's option bits, the time ratio and pitch scale the render asks for,
// fed in the render's largest blocks and drained. Returns its CPU ms.
double bareRubberBandMs (const juce::AudioBuffer<float>& audio, const vexa::StretchOptions& options, double timeRatio,
                         double pitchScale)
{
    using Stretcher = RubberBand::RubberBandStretcher;
    constexpr int chunk = vexa::PreviewStretcher::bufferFrames;
    Stretcher stretcher ((size_t) rate, 2,
                         vexa::PreviewStretcher::defaultOptions | options.transients | options.detector | options.pitch
                             | options.phase | options.formant,
                         timeRatio, pitchScale);
    stretcher.setMaxProcessSize (chunk);
    juce::AudioBuffer<float> output (2, chunk);
    const auto start = vexa::bench::threadCpuMs();

    for (int position = 0; position < audio.getNumSamples();)
    {
        const auto n = std::min (chunk, audio.getNumSamples() - position);
        const float* channels[] = { audio.getReadPointer (0, position), audio.getReadPointer (1, position) };
        stretcher.process (channels, (size_t) n, position + n >= audio.getNumSamples());
        position += n;

        while (stretcher.available() > 0)
            stretcher.retrieve (output.getArrayOfWritePointers(), (size_t) std::min (stretcher.available(), chunk));
    }

    while (stretcher.available() > 0)
        stretcher.retrieve (output.getArrayOfWritePointers(), (size_t) std::min (stretcher.available(), chunk));

    benchmark::DoNotOptimize (output.getReadPointer (0));
    return vexa::bench::threadCpuMs() - start;
}

// Arguments: the transposition in semitones, the tempo ratio in hundredths.
void renderForDrag (benchmark::State& state)
{
    const auto semitones = (double) state.range (0);
    const auto tempoRatio = (double) state.range (1) / 100.0;

    juce::SharedResourcePointer<vexa::SharedServices> services;
    NoTable table;
    vexa::test::ListServices listServices;
    vexa::SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
    vexa::MultipleSelectionModel selection (*services->tags, table);
    vexa::VexaModel model (services->getModelServices(), &list, &selection);
    model.createFreshState();
    vexa::test::ParameterHost host;
    vexa::TimeStretchSampler preview (*services->log);
    NoDrag drag;
    vexa::DragAndDropExecutor executor (model, *services->settings, *services->log, drag);

    const auto file = writeSample();
    preview.prepare (512, rate);
    executor.setSampler (&preview);
    executor.setParameters (&host.state);
    executor.attachToModel();

    host.set (vexa::HostParameters::filtersEnabled, 1.0f);
    host.set (vexa::HostParameters::highPassCutoff, 30.0f);
    host.set (vexa::HostParameters::lowPassCutoff, 110.0f);
    host.set (vexa::HostParameters::fadeIn, 0.1f);
    host.set (vexa::HostParameters::fadeOut, 0.2f);
    model.getTimestretcherState()->stretchEnabled = true;
    model.getSamplerState()->transposeAmount = (float) semitones;
    model.getHostState()->setTempo (sampleTempo * tempoRatio);
    auto item = std::make_shared<vexa::AudioLibraryItem> (*listServices.favourites, 1, "bench", file, 1, file.getSize(), 0, juce::String(),
                                                          juce::String());
    item->setTempo (sampleTempo);
    item->setLength (seconds * 1000);
    preview.setSampleFile (*item);
    preview.waitUntilLoaded (10000);
    model.selectItem (item);
    model.getSelectedSampleState()->startPoint = 0.0001f;

    // Carried over repetitions: each render needs a target of its own, so
    // the host's tempo moves by a hundredth of a BPM each time.
    static int rendersBefore = 0;
    double totalSeconds = 0.0, totalCpuMs = 0.0, bareCpuMs = 0.0;
    int renders = 0;

    juce::AudioBuffer<float> audio (2, (int) rate * seconds);
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    const auto options = vexa::StretchOptions::fromState (*model.getTimestretcherState());

    for (auto _ : state)
    {
        const auto hostTempo = sampleTempo * tempoRatio + 0.01 * (double) (++rendersBefore);
        model.getHostState()->setTempo (hostTempo);

        if (! runUntil ([&] { return executor.isRendering(); }, 5000))
        {
            state.SkipWithError ("the render did not start");
            break;
        }

        const auto start = std::chrono::steady_clock::now();
        const auto threadsBefore = vexa::bench::threadCpuMsById();

        if (! runUntil ([&] { return executor.isReadyToDrag() && ! executor.isRendering(); }, 60000))
        {
            state.SkipWithError ("the render did not finish");
            break;
        }

        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        // The render thread is the one that worked meanwhile.
        totalCpuMs += vexa::bench::busiestOtherThreadMs (threadsBefore, vexa::bench::threadCpuMsById());
        state.SetIterationTime (taken.count());
        totalSeconds += taken.count();
        ++renders;

        bareCpuMs += bareRubberBandMs (audio, options, sampleTempo / hostTempo, std::pow (2.0, semitones / 12.0));
    }

    // Over every render, not the last one alone.
    if (totalSeconds > 0.0)
        state.counters["x realtime"] = benchmark::Counter ((double) (seconds * renders) / totalSeconds);
    if (totalCpuMs > 0.0)
        state.counters["x realtime cpu"] = benchmark::Counter ((double) (seconds * renders) * 1000.0 / totalCpuMs);
    if (bareCpuMs > 0.0)
    {
        state.counters["bare x realtime cpu"] = benchmark::Counter ((double) (seconds * renders) * 1000.0 / bareCpuMs);
        state.counters["cpu vs bare"] = benchmark::Counter (totalCpuMs / bareCpuMs);
    }

    state.SetLabel ((semitones > 0 ? "+" : "") + std::to_string ((int) semitones) + " st, tempo x"
                    + juce::String (tempoRatio, 2).toStdString());

    executor.getWorkFile (executor.getTargetPath()).deleteFile();
}
} // namespace

void transpositionsAndTempos (benchmark::internal::Benchmark* b)
{
    for (const auto semitones : { -12, -7, 0, 7, 12 })
        for (const auto ratio : { 50, 75, 100, 125, 200 })
            b->Args ({ semitones, ratio });
}

BENCHMARK (renderForDrag)->Apply (transpositionsAndTempos)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2)->Repetitions (3);
