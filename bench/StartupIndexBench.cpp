// The first seconds of an instance at a million files (opt-in:
// --benchmark_filter=Million): the processor and its editor made as a host
// makes them, on the search benchmark's generated library, then keystrokes in
// the search bar every 200 ms from the editor's first paint until the search
// index answers. Each run starts with no process-wide service alive.
// StartupMillion/first: the library as a fresh copy, no index kept beside it;
// StartupMillion/kept: after a session that ended cleanly, keeping it.
// - index_ms: from the processor's creation until the index answers a search;
//   index_kept: 1 when the session before left the index kept beside the database;
// - longest_block_ms: the longest the message thread went without taking its
//   events in that span, the keystrokes' own time left out;
// - key_max_ms / key_median_ms / keys: the keystrokes answered meanwhile (by
//   SQL, or by the index once it is ready).

#include "InstalledLibrary.h"

#include "controller/SearchActions.h"
#include "database/SearchIndex.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
using namespace vexa;
using namespace vexa::bench;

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
        state.PauseTiming();
        installLibrary (1000000);
        test::flushMessages();

        if (afterACleanSession)
        {
            Session before;
            MessageLoop ready;
            ready.until ([] { return juce::SharedResourcePointer<LocalDataService>()->getSearchIndex().isReady(); }, 120000);
            closeInstance (before.processor, before.editor);
        }
        const bool indexKept = SearchIndexImage::fileFor (getDatabaseFile()).existsAsFile();
        state.ResumeTiming();

        MessageLoop loop;
        const auto start = Clock::now();

        Session session;
        auto& processor = session.processor;
        auto& editor = session.editor;
        juce::SharedResourcePointer<LocalDataService> data;

        const char* const texts[] = { "kick", "bass", "k", "vinyl", "", "120bpm", "ba", "lofi_dr" };
        std::vector<double> keys;
        auto nextKey = Clock::now();

        const bool ready = loop.until ([&] { return data->getSearchIndex().isReady(); }, 120000, [&]
        {
            if (! editor->isContentBuilt() || Clock::now() < nextKey)
                return;

            auto& search = dynamic_cast<AppActions*> (processor->getController())->getSearchActions();
            const auto keyStart = Clock::now();
            search.setSearchText (texts[keys.size() % std::size (texts)]);
            keys.push_back (msSince (keyStart));
            nextKey = Clock::now() + std::chrono::milliseconds (200);
        });

        if (! ready)
        {
            state.SkipWithError ("the search index was not ready");
            break;
        }

        const auto indexMs = msSince (start);
        std::sort (keys.begin(), keys.end());

        state.counters["index_ms"] = indexMs;
        state.counters["index_kept"] = indexKept ? 1.0 : 0.0;
        state.counters["longest_block_ms"] = loop.longestBlockMs;
        state.counters["keys"] = (double) keys.size();
        state.counters["key_max_ms"] = keys.empty() ? 0.0 : keys.back();
        state.counters["key_median_ms"] = keys.empty() ? 0.0 : keys[keys.size() / 2];

        state.PauseTiming();
        closeInstance (processor, editor);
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
