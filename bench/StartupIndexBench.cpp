// The first seconds of an instance at a million files (opt-in:
// --benchmark_filter=Million): the processor and its editor made as a host
// makes them, on the search benchmark's generated library, then keystrokes in
// the search bar every 200 ms from the editor's first paint until the search
// index answers. Each run starts with no process-wide service alive.
// StartupMillion/first: the library as a fresh copy, no index kept beside it;
// StartupMillion/kept: after a session that ended cleanly, keeping it.
// - index_ms: from the processor's creation until the index answers a search
//   (its first stage: every search that neither filters nor sorts by key or
//   tempo); complete_ms: until a search finds it whole, analysis values too;
//   index_kept: 1 when the session before left the index kept beside the database;
//   usable_ms: until the editor is built; peak_MB: the process's peak resident
//   set in that run, in millions of bytes;
// - longest_block_ms: the longest the message thread went without taking its
//   events until both and a second of typing after the editor is built, the
//   keystrokes' own time left out;
// - key_max_ms / key_median_ms / keys: those keystrokes (answered by SQL until
//   the index is ready, by the index after);
// - close_ms / image_ms: closing the session at the end (editor and the
//   last instance, with it the process-wide services, on the message thread,
//   where the writer closes) and, of it, writing the index image kept beside
//   the database (-1: none written), written while the writer closes, and
//   how long the close waited for that write (image_wait_ms; -1: none, or
//   only stamped anew);
//   image_before_ms: the same image written by the session before a kept run.

#include "BlockSampler.h"
#include "InstalledLibrary.h"
#include "ProcessFigures.h"

#include "controller/SearchActions.h"
#include "database/SearchIndex.h"
#include "platform/MainLog.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>
#include <optional>
#include <tuple>

namespace
{
using namespace vexa;
using namespace vexa::bench;

// Closes the session, timing the close and, from the log, the index image it kept.
std::tuple<double, double, double> closeAndTime (std::unique_ptr<TonalithPluginProcessor>& processor, std::unique_ptr<VexaWaveEditor>& editor)
{
    // The session's own log, held until its lines are read.
    juce::SharedResourcePointer<MainLog> log;
    const auto logFile = log->getLogFile();
    const auto logStart = logFile.getSize();
    const auto start = Clock::now();
    closeInstance (processor, editor);
    const auto closeMs = msSince (start);

    const auto text = logFile.loadFileAsString().substring ((int) logStart);
    const juce::String marker ("search index kept beside the database in ");
    const auto at = text.indexOf (marker);
    const auto line = at < 0 ? juce::String() : text.substring (at + marker.length()).upToFirstOccurrenceOf ("\n", false, false);
    const auto waited = line.fromFirstOccurrenceOf (" ms, ", false, false);
    return { closeMs, at < 0 ? -1.0 : line.getDoubleValue(), waited.isEmpty() ? -1.0 : waited.getDoubleValue() };
}

struct Session
{
    std::unique_ptr<TonalithPluginProcessor> processor { dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()) };
    std::unique_ptr<VexaWaveEditor> editor { dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()) };
};

void startupAtAMillion (benchmark::State& state, bool afterACleanSession)
{
    if (benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
    {
        state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
        return;
    }

    for (auto _ : state)
    {
        double imageBeforeMs = -1.0;
        state.PauseTiming();
        installLibrary (1000000);
        test::flushMessages();

        if (afterACleanSession)
        {
            Session before;
            MessageLoop ready;
            ready.until ([] { return juce::SharedResourcePointer<LocalDataService>()->getSearchIndex().isComplete(); }, 120000);
            imageBeforeMs = std::get<1> (closeAndTime (before.processor, before.editor));
        }
        const bool indexKept = SearchIndexImage::fileFor (getDatabaseFile()).existsAsFile();
        // This run's peak resident set from here on.
        malloc_trim (0);
        std::ofstream ("/proc/self/clear_refs") << "5";
        state.ResumeTiming();

        MessageLoop loop;
        const auto start = Clock::now();
        std::optional<BlockSampler> sampler;
        if (const auto threshold = BlockSampler::thresholdFromEnvironment(); threshold > 0.0)
            sampler.emplace (loop.turnEndedNs, threshold);

        Session session;
        auto& processor = session.processor;
        auto& editor = session.editor;
        // Held until the close: the last instance closing takes the services with it.
        std::optional<juce::SharedResourcePointer<LocalDataService>> data;
        data.emplace();

        const char* const texts[] = { "kick", "bass", "k", "vinyl", "", "120bpm", "ba", "lofi_dr" };
        std::vector<double> keys;
        std::optional<double> usableMs;
        auto nextKey = Clock::now();

        // Watched apart from the message thread, which a long block would keep from noticing.
        std::atomic<double> readyMs { -1.0 }, completeMs { -1.0 };
        std::thread watcher ([&]
        {
            while (! (*data)->getSearchIndex().isReady() && msSince (start) < 120000.0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            readyMs = msSince (start);
            while (! (*data)->getSearchIndex().isComplete() && msSince (start) < 120000.0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            completeMs = msSince (start);
        });
        std::optional<double> indexMs;

        // Until the index answers, and for a second of typing past the editor's first paint.
        const bool ready = loop.until ([&] { return indexMs.has_value() && completeMs.load() >= 0.0 && usableMs.has_value()
                                                    && msSince (start) >= *usableMs + 1000.0; },
                                       120000, [&]
        {
            if (! indexMs.has_value() && readyMs.load() >= 0.0)
                indexMs = readyMs.load();

            if (! usableMs.has_value() && editor->isContentBuilt())
                usableMs = msSince (start);

            if (! usableMs.has_value() || Clock::now() < nextKey)
                return;

            auto& search = dynamic_cast<AppActions*> (processor->getController())->getSearchActions();
            const auto keyStart = Clock::now();
            search.setSearchText (texts[keys.size() % std::size (texts)]);
            keys.push_back (msSince (keyStart));
            nextKey = Clock::now() + std::chrono::milliseconds (200);
        });

        watcher.join();
        if (sampler.has_value())
            sampler->stop();

        if (! ready)
        {
            state.SkipWithError ("the search index was not ready");
            break;
        }

        std::sort (keys.begin(), keys.end());

        state.counters["index_ms"] = *indexMs;
        state.counters["complete_ms"] = completeMs.load();
        state.counters["usable_ms"] = *usableMs;
        state.counters["index_kept"] = indexKept ? 1.0 : 0.0;
        state.counters["longest_block_ms"] = loop.longestBlockMs;
        state.counters["keys"] = (double) keys.size();
        state.counters["key_max_ms"] = keys.empty() ? 0.0 : keys.back();
        state.counters["key_median_ms"] = keys.empty() ? 0.0 : keys[keys.size() / 2];
        state.counters["peak_MB"] = peakResidentMiB() * 1048576.0 / 1.0e6;

        state.PauseTiming();
        if (sampler.has_value())
            std::fprintf (stderr, "%s", sampler->report (start.time_since_epoch().count()).c_str());
        data.reset();
        const auto [closeMs, imageMs, imageWaitMs] = closeAndTime (processor, editor);
        state.counters["close_ms"] = closeMs;
        state.counters["image_ms"] = imageMs;
        state.counters["image_wait_ms"] = imageWaitMs;
        if (afterACleanSession)
            state.counters["image_before_ms"] = imageBeforeMs;
        state.ResumeTiming();
    }
}

struct Registration
{
    Registration()
    {
        for (const auto& [label, kept] : { std::pair<const char*, bool> { "StartupMillion/first", false }, { "StartupMillion/kept", true } })
            benchmark::RegisterBenchmark (label, [kept = kept] (benchmark::State& s) { startupAtAMillion (s, kept); })
                ->Unit (benchmark::kMillisecond)
                ->Iterations (1)
                ->Repetitions (3);
    }
};

const Registration registration;
} // namespace
