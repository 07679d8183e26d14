// The selected sample's waveform: the thumbnail of a 60 s stereo 48 kHz file
// read on its thread, a cached thumbnail drawn again, and the message-thread
// cost of one 40 ms play-head tick while a real preview plays through the
// processor (the panel's tick plus painting what it invalidated).

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "support/TestHelpers.h"
#include "ui/browser/RightPanelView.h"
#include "ui/sampleview/AudioThumbnailGradient.h"
#include "ui/sampleview/SampleView.h"
#include "ui/editor/VexaWaveEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

// Measures three costs of showing a sample's waveform, each on a generated tone file. The first
// two benchmarks use a thumbnail with no plug-in around it: one polls until the last sample is
// read, the other draws a finished thumbnail repeatedly. The third goes through PlayingInstance,
// which builds processor, editor and library in that order, waits for each stage and starts the
// preview. Its loop then alternates untimed audio rendering with a timed tick and a clipped
// repaint.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

// The files and the processor share this rate, so 60 s is 2,880,000 samples in both.
constexpr double rate = 48000.0;

juce::File writeTone (const juce::File& file, int channels, double seconds)
{
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file appends to it, so an old file has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (new juce::FileOutputStream (file));
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 16, {}, 0));
    // The writer owns the stream from here and deletes it; keeping it in the unique_ptr too would
    // delete it twice.
    stream.release();
    juce::AudioBuffer<float> buffer (channels, 48000);
    const auto frames = (juce::int64) (seconds * rate);
    for (juce::int64 done = 0; done < frames; done += buffer.getNumSamples())
    {
        // The last block may be short: 1.5 s is 72,000 frames, written as 48,000 and then 24,000.
        const auto n = (int) std::min ((juce::int64) buffer.getNumSamples(), frames - done);
        // The phase counts from the start of the file, so blocks join without a jump. The fast
        // sine is about 153 Hz; the slow one shapes it into swells about 0.65 s long, peaking at
        // 0.5.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (0.02 * (double) (done + i)) * (float) std::sin (1.0e-4 * (double) (done + i)));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
    }
    return file;
}

void ThumbnailOfSixtySecondsReady (benchmark::State& state)
{
    test::TempFolder folder;
    const auto file = writeTone (folder / "minute.wav", 2, 60.0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto frames = (juce::int64) (60.0 * rate);
    for (auto _ : state)
    {
        // A fresh cache each time: the file is read, not found in memory.
        juce::AudioThumbnailCache cache (5);
        AudioThumbnailGradient thumbnail (512, formats, cache);
        // Started after the cache and thumbnail are built, so the time runs from setting the
        // source to the last sample finished.
        const auto start = std::chrono::steady_clock::now();
        thumbnail.setSource (new juce::FileInputSource (file, true));
        while (thumbnail.getNumSamplesFinished() < frames)
            std::this_thread::yield();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        // Detached after the time is recorded, so letting go of the source is not counted.
        thumbnail.setSource (nullptr);
    }
}
// Manual time makes the report use the value given to SetIterationTime instead of the whole loop
// body.
BENCHMARK (ThumbnailOfSixtySecondsReady)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (20);

void CachedThumbnailDrawn (benchmark::State& state)
{
    test::TempFolder folder;
    const auto file = writeTone (folder / "minute.wav", 2, 60.0);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Unlike in the benchmark above, one cache and one thumbnail serve all iterations.
    juce::AudioThumbnailCache cache (5);
    AudioThumbnailGradient thumbnail (512, formats, cache);
    thumbnail.setSource (new juce::FileInputSource (file, true));
    while (thumbnail.getNumSamplesFinished() < (juce::int64) (60.0 * rate))
        std::this_thread::yield();
    juce::Image target (juce::Image::ARGB, 1400, 120, true);
    const auto draw = [&]
    {
        juce::Graphics g (target);
        // The full 60 s across the full width, with 3 pixels left free above and below: 3 + 114 +
        // 3 = 120.
        thumbnail.drawChannels (g, { 0, 3, 1400, 114 }, 0.0, 60.0, 1.0f);
    };
    for (int i = 0; i < 6; ++i)
        draw(); // the first drawing and the settling ones
    const auto redraws = thumbnail.getImageRedrawCount();
    for (auto _ : state)
        draw();
    // A total over the timed loop, not an average; zero means no timed draw added to the count.
    state.counters["redraws"] = thumbnail.getImageRedrawCount() - redraws;
}
BENCHMARK (CachedThumbnailDrawn)->Unit (benchmark::kMillisecond);

// One instance with one library file selected in its open editor.
struct PlayingInstance
{
    // Declared first and so destroyed last, after the editor and processor that work with its
    // file.
    test::TempFolder folder;
    std::unique_ptr<TonalithPluginProcessor> processor;
    std::unique_ptr<VexaWaveEditor> editor;
    // Points into the editor and is not owned; it dangles once the editor is deleted.
    SampleView* view = nullptr;

    PlayingInstance()
    {
        const auto loops = folder / "Loops";
        writeTone (loops.getChildFile ("Long Loop.wav"), 2, 60.0);
        processor.reset (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
        test::runMessageLoopUntil ([this]
                                   { return ! processor->getController()->isStartingUp(); },
                                   60000);
        processor->setPlayConfigDetails (0, 2, rate, 512);
        processor->prepareToPlay (rate, 512);
        // The processor remembers this editor as its active one, but deleting it is left to the
        // caller.
        editor.reset (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));
        editor->setSize (1400, 900);
        test::runMessageLoopUntil ([this]
                                   { return editor->isContentBuilt(); },
                                   30000);
        auto& actions = *dynamic_cast<AppActions*> (processor->getController());
        actions.getLibraryActions().addSource (loops, {});
        actions.getSearchActions().setSearchText ({});
        // Exactly one file was written, so a total of 1 means the scan has delivered it and item 0
        // below exists.
        test::runMessageLoopUntil ([&actions]
                                   { return actions.getSampleList().getTotalSize() == 1; },
                                   30000);
        actions.getSampleSelection().selectItem (actions.getSampleList().getItem (0), true);
        for (auto* child : editor->getChildren())
            if (auto* panel = dynamic_cast<RightPanelView*> (child))
                view = dynamic_cast<SampleView*> (&panel->getSampleView());
        // The whole file must be read first, or the ticks would also pay for a waveform still
        // growing.
        test::runMessageLoopUntil ([this]
                                   { return view != nullptr && view->getWaveform().getThumbnail().getNumSamplesFinished() >= (juce::int64) (60.0 * rate); },
                                   30000);
        test::runMessageLoopUntil ([this]
                                   { return processor->getSampler().isRequestedSampleReady(); },
                                   30000);
        processor->startPreview();
        test::flushMessages();
    }

    ~PlayingInstance()
    {
        // JUCE expects the processor to forget its active editor before that editor is deleted,
        // and the editor to go before the processor.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
        test::flushMessages();
    }

    // Stands in for the audio device by calling processBlock on the calling thread. Four blocks
    // are 2,048 frames, about 42.7 ms.
    void render (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    }
};

void PlayHeadTick (benchmark::State& state)
{
    PlayingInstance instance;
    auto& waveform = instance.view->getWaveform();
    juce::Image screen (juce::Image::ARGB, waveform.getWidth(), waveform.getHeight(), true);
    // Unclipped warm-up ticks, so the first full painting stays out of the measurement.
    for (int i = 0; i < 4; ++i)
    {
        instance.render (4);
        instance.view->timerCallback();
        juce::Graphics g (screen);
        waveform.paintEntireComponent (g, false);
    }
    int shown = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        instance.render (4); // about 40 ms of audio
        // Read before the tick moves the play head; afterwards the old strip could no longer be
        // found.
        const auto before = waveform.getPlayHeadBounds();
        state.ResumeTiming();

        instance.view->timerCallback();
        // What the tick invalidated: the old and the new play-head strip.
        const auto dirty = before.getUnion (waveform.getPlayHeadBounds()).expanded (1, 0);
        juce::Graphics g (screen);
        // Limits painting to the two strips, as a window repaint of only the invalidated area
        // would.
        g.reduceClipRegion (dirty);
        waveform.paintEntireComponent (g, false);
        shown += waveform.isPlayHeadShown() ? 1 : 0;
    }
    // Averaged over the iterations: 1.0 means the play head was visible after every timed tick, so
    // the strips really held something to paint.
    state.counters["head_shown"] = benchmark::Counter (shown, benchmark::Counter::kAvgIterations);
    state.counters["waveform_redraws"] = waveform.getThumbnail().getImageRedrawCount();
}
// With the warm-up this renders 304 x 2,048 frames, about 13 s, well within the 60 s file.
BENCHMARK (PlayHeadTick)->Unit (benchmark::kMicrosecond)->Iterations (300);
} // namespace
