// Time to render a 10-second stereo 48 kHz sample for a drag with every edit
// that costs: stretched from 95 to 120 BPM, transposed 1.5 to 3.5 semitones
// up, both filters, fades, trimmed. Timed from the render's start to its finished work file, on the
// render thread with its pauses between slices; the debounce before it is
// not counted. "x realtime" is the audio's duration over the time taken;
// "x realtime cpu" over the render thread's own CPU time, which neither a
// loaded machine nor the pauses change.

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

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;
constexpr int seconds = 10;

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

void renderForDrag (benchmark::State& state)
{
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
    model.getHostState()->setTempo (120.0);
    auto item = std::make_shared<vexa::AudioLibraryItem> (*listServices.favourites, 1, "bench", file, 1, file.getSize(), 0, juce::String(),
                                                          juce::String());
    item->setTempo (95.0);
    item->setLength (seconds * 1000);
    preview.setSampleFile (*item);
    preview.waitUntilLoaded (10000);
    model.selectItem (item);
    model.getSelectedSampleState()->startPoint = 0.0001f;

    // Carried over repetitions: each render has a target of its own.
    static int rendersBefore = 0;
    double totalSeconds = 0.0, totalCpuMs = 0.0;
    int renders = 0;

    for (auto _ : state)
    {
        // A new transposition each round: a new target, so a full render.
        // Every repetition renders the same five, each a little higher than
        // the time before but never by 0.4 semitone, so repetitions compare.
        // From about 4 semitones up this tempo change turns from a shrink into
        // a stretch for the stretcher (its ratio is the time ratio times the
        // pitch scale), which takes it about 40% longer.
        const auto round = rendersBefore++;
        const auto lift = 0.4f * (float) (round / 5) / (float) (round / 5 + 1);
        model.getSamplerState()->transposeAmount = 1.5f + 0.5f * (float) (round % 5) + lift;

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
    }

    // Over every render, not the last one alone.
    if (totalSeconds > 0.0)
        state.counters["x realtime"] = benchmark::Counter ((double) (seconds * renders) / totalSeconds);
    if (totalCpuMs > 0.0)
        state.counters["x realtime cpu"] = benchmark::Counter ((double) (seconds * renders) * 1000.0 / totalCpuMs);

    executor.getWorkFile (executor.getTargetPath()).deleteFile();
}
} // namespace

BENCHMARK (renderForDrag)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5)->Repetitions (3);
