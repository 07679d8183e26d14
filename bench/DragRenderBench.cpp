// Time to render a 10-second stereo 48 kHz sample for a drag with every edit
// that costs: stretched to the host's tempo, transposed, both filters, fades,
// trimmed. One case per transposition (-12 to +12 semitones) and tempo ratio
// (host tempo over the sample's, 0.5 to 2). Timed from the render's start to
// its finished work file, on the render thread with its pauses between
// slices; the debounce before it is not counted. "x realtime" is the audio's
// duration over the time taken; "x realtime cpu" over the render thread's own
// CPU time from the moment the render is asked for, which neither a loaded
// machine nor the pauses change. Each iteration renders once alone for these
// two, then once more with a bare Rubber Band stretcher of the render's
// options, given the same audio with the same time ratio and pitch scale,
// running beside it on its core ("bare x realtime cpu" there), and the
// render's CPU time over the bare run's ("cpu vs bare").
// VEXA_BENCH_PAIRS=1 prints each render and its bare run.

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

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <sched.h>
#include <unistd.h>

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

int lastAllowedCore()
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    sched_getaffinity (0, sizeof (allowed), &allowed);
    int last = 0;

    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
            last = cpu;

    return last;
}

void pinThread (const std::string& thread, int core)
{
    cpu_set_t one;
    CPU_ZERO (&one);
    CPU_SET (core, &one);
    sched_setaffinity (thread.empty() ? 0 : (pid_t) std::stol (thread), sizeof (one), &one);
}

// Back to the cores the process may use.
void unpinThread (const std::string& thread)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    sched_getaffinity (getpid(), sizeof (allowed), &allowed);
    sched_setaffinity ((pid_t) std::stol (thread), sizeof (allowed), &allowed);
}

// The same stretch through the library alone: its real-time engine with the
// render's option bits, the time ratio and pitch scale the render asks for,
// fed in the render's largest blocks and drained. Like the render's, its
// stretcher is made before and reset for each run.
//
// It runs on the render thread's core at the same time as the render, and
// keeps pace with it: each block waits until the render has done as large a
// share of its work. This machine's speed drifts by a fifth within a second,
// and differently on each core; two runs sharing a core at the same moments
// see the same speed (two like stretches that way differ by under 1 %).
class BareRubberBand
{
public:
    // Made for about the ratios it will be given, so that no run grows its buffers.
    BareRubberBand (const vexa::StretchOptions& options, double timeRatio, double pitchScale)
        : stretcher ((size_t) rate, 2,
                     vexa::PreviewStretcher::defaultOptions | options.transients | options.detector | options.pitch
                         | options.phase | options.formant,
                     timeRatio, pitchScale)
    {
        stretcher.setMaxProcessSize (chunk);
    }

    // The calling thread is pinned to core; the CPU ms of the stretch itself,
    // the waits left out, are kept for lastCpuMs().
    void run (const juce::AudioBuffer<float>& audio, double timeRatio, int core,
              const std::function<double()>& shareAllowed)
    {
        threadId = std::to_string (gettid());
        pinThread ({}, core);
        double used = 0.0;
        auto start = vexa::bench::threadCpuMs();
        stretcher.reset();
        stretcher.setTimeRatio (timeRatio);
        const auto total = audio.getNumSamples();

        for (int position = 0; position < total;)
        {
            if (shareAllowed() * total < position)
            {
                used += vexa::bench::threadCpuMs() - start;
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                start = vexa::bench::threadCpuMs();
                continue;
            }

            const auto n = std::min (chunk, total - position);
            const float* channels[] = { audio.getReadPointer (0, position), audio.getReadPointer (1, position) };
            stretcher.process (channels, (size_t) n, position + n >= total);
            position += n;
            drain();
        }

        drain();
        benchmark::DoNotOptimize (output.getReadPointer (0));
        cpuMs = used + vexa::bench::threadCpuMs() - start;
    }

    double lastCpuMs() const noexcept { return cpuMs; }
    // The id of the thread of the last run, as the task list names it.
    const std::string& thread() const noexcept { return threadId; }

private:
    static constexpr int chunk = vexa::PreviewStretcher::bufferFrames;

    void drain()
    {
        while (stretcher.available() > 0)
            stretcher.retrieve (output.getArrayOfWritePointers(), (size_t) std::min (stretcher.available(), chunk));
    }

    RubberBand::RubberBandStretcher stretcher;
    juce::AudioBuffer<float> output { 2, chunk };
    double cpuMs = 0.0;
    std::string threadId;
};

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
    double totalSeconds = 0.0, totalCpuMs = 0.0, pairedCpuMs = 0.0, bareCpuMs = 0.0;
    int renders = 0, pairs = 0;

    juce::AudioBuffer<float> audio (2, (int) rate * seconds);
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    const auto options = vexa::StretchOptions::fromState (*model.getTimestretcherState());
    const auto pitchScale = std::pow (2.0, semitones / 12.0);
    BareRubberBand bare (options, 1.0 / tempoRatio, pitchScale);
    std::string renderThread;

    struct Render
    {
        bool ok = false;
        double seconds = 0.0, cpuMs = 0.0;
        std::string thread;
    };

    // One render from the moment it is asked for; beside, when given, runs
    // from its start on a thread of its own, given the host tempo and the
    // share of the render done, which the message thread keeps up to date.
    auto renderOnce = [&] (const std::function<void (double, const std::atomic<double>&)>& beside) -> Render
    {
        const auto hostTempo = sampleTempo * tempoRatio + 0.01 * (double) (++rendersBefore);
        // Read before the render is asked for, so that none of its slices is missed.
        const auto threadsBefore = vexa::bench::threadCpuMsById();
        model.getHostState()->setTempo (hostTempo);

        if (! runUntil ([&] { return executor.isRendering(); }, 5000))
            return {};

        const auto start = std::chrono::steady_clock::now();
        std::atomic<double> share { 0.0 };
        std::thread besideRun;

        if (beside != nullptr)
            besideRun = std::thread ([&] { beside (hostTempo, share); });

        const auto finished = runUntil (
            [&] {
                const auto rendering = executor.isRendering();
                share = rendering ? std::max (0.0, executor.getRenderProgress()) : 1.0;
                return executor.isReadyToDrag() && ! rendering;
            },
            60000);
        share = 1.0;
        const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        auto threadsAfter = vexa::bench::threadCpuMsById();

        if (besideRun.joinable())
            besideRun.join();

        if (! finished)
            return {};

        // The render thread is the one that worked meanwhile, the bare run's aside.
        threadsAfter.erase (bare.thread());
        const auto [thread, cpuMs] = vexa::bench::busiestOtherThread (threadsBefore, threadsAfter);
        return { true, taken.count(), cpuMs, thread };
    };

    for (auto _ : state)
    {
        // Alone, for its time and CPU.
        const auto alone = renderOnce (nullptr);

        if (! alone.ok)
        {
            state.SkipWithError ("the render did not finish");
            break;
        }

        state.SetIterationTime (alone.seconds);
        totalSeconds += alone.seconds;
        totalCpuMs += alone.cpuMs;
        ++renders;
        renderThread = alone.thread;

        // Then again with the bare run on the render thread's core, keeping pace.
        const auto together = renderOnce ([&] (double hostTempo, const std::atomic<double>& share) {
            const auto core = lastAllowedCore();
            pinThread (renderThread, core);
            bare.run (audio, sampleTempo / hostTempo, core, [&] { return share.load(); });
            unpinThread (renderThread);
        });

        if (! together.ok || together.thread != renderThread)
        {
            state.SkipWithError ("the render beside the bare run did not finish on its thread");
            break;
        }

        pairedCpuMs += together.cpuMs;
        bareCpuMs += bare.lastCpuMs();
        ++pairs;

        if (std::getenv ("VEXA_BENCH_PAIRS") != nullptr)
            std::fprintf (stderr, "alone %.1f ms; on one core: render %.1f ms, bare %.1f ms CPU: %.3f\n", alone.cpuMs,
                          together.cpuMs, bare.lastCpuMs(), together.cpuMs / bare.lastCpuMs());
    }

    // Over every render, not the last one alone.
    if (totalSeconds > 0.0)
        state.counters["x realtime"] = benchmark::Counter ((double) (seconds * renders) / totalSeconds);
    if (totalCpuMs > 0.0)
        state.counters["x realtime cpu"] = benchmark::Counter ((double) (seconds * renders) * 1000.0 / totalCpuMs);
    if (bareCpuMs > 0.0)
    {
        state.counters["bare x realtime cpu"] = benchmark::Counter ((double) (seconds * pairs) * 1000.0 / bareCpuMs);
        state.counters["cpu vs bare"] = benchmark::Counter (pairedCpuMs / bareCpuMs);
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

BENCHMARK (renderForDrag)->Apply (transpositionsAndTempos)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3);
