// The search index loaded from the database alone, with no index kept beside
// it (opt-in: --benchmark_filter=IndexLoadMillion): the search benchmark's
// generated library of 1,000,000 files, read on one thread as the loader
// reads it at start-up, with 0 or 2 threads reading beside it. load_ms: the whole load;
// first_ms: of it, its first stage (what answers every search that neither
// filters nor sorts by an analysis value); peak_MB: the process's peak
// resident set during it, in millions of bytes.

#include "GeneratedSearchLibrary.h"
#include "ProcessFigures.h"

#include "database/SearchIndexData.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>

namespace
{
using namespace vexa;
using namespace vexa::bench;

void indexLoadAtAMillion (benchmark::State& state)
{
    if (benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
    {
        state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
        return;
    }

    const auto library = keptLibrary (1000000);

    for (auto _ : state)
    {
        state.PauseTiming();
        malloc_trim (0);
        std::ofstream ("/proc/self/clear_refs") << "5";
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        SQLite::Database db (library.getFullPathName().toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        db.exec ("PRAGMA cache_size=-256");
        SearchIndexData data;
        db.exec ("BEGIN");
        SearchIndexData::LoadOptions options;
        options.helperThreads = (int) state.range (0);
        // As load does it, its first stage timed apart.
        data.loadFirstStage (db, options);
        const auto firstMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        auto rest = data.restOf();
        rest->readRest (db, options);
        data.completeWith (*rest);
        db.exec ("COMMIT");
        state.counters["first_ms"] = firstMs;
        state.counters["load_ms"] = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
        state.counters["files"] = data.numFiles();
        state.counters["index_MB"] = (double) data.memoryBytes() / 1.0e6;
        state.counters["peak_MB"] = peakResidentMiB() * 1048576.0 / 1.0e6;
    }
}

BENCHMARK (indexLoadAtAMillion)->Name ("IndexLoadMillion")->ArgName ("helpers")->Arg (0)->Arg (2)->Unit (benchmark::kMillisecond)->Iterations (1)->Repetitions (3);
} // namespace
