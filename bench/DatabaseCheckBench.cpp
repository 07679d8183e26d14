// What the check of the sample database before the writer opens it costs at
// start-up: SQLite's quick check read through a generated library of 100,000
// files (and, opt-in, 1,000,000: --benchmark_filter=Million), and the check of
// a file the writer closed cleanly last time, which its close record vouches
// for without reading it. Counters: the file's size in MB.

#include "GeneratedSearchLibrary.h"
#include "database/DatabaseIntegrityCheck.h"
#include "database/LocalDataService.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vexa;

void databaseCheck (benchmark::State& state, int numFiles, bool closedCleanly)
{
    if (numFiles >= 1000000 && benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
    {
        state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
        return;
    }

    const auto file = bench::keptLibrary (numFiles);

    if (closedCleanly)
    {
        LocalDataService writer;
        writer.open (file, false);
        writer.close();
    }
    else
    {
        DatabaseIntegrityCheck::getCloseRecord (file).deleteFile();
    }

    for (auto _ : state)
    {
        const auto outcome = DatabaseIntegrityCheck::check (file);

        if (outcome.verdict != DatabaseIntegrityCheck::Verdict::whole || outcome.readThrough == closedCleanly)
        {
            state.SkipWithError (("unexpected verdict: " + outcome.reason).toRawUTF8());
            break;
        }
    }

    state.counters["file_MB"] = (double) file.getSize() / 1048576.0;
}

[[maybe_unused]] const bool registered = []
{
    for (const auto& [size, label] : { std::pair<int, const char*> { 100000, "DatabaseCheck100k" },
                                       std::pair<int, const char*> { 1000000, "DatabaseCheckMillion" } })
    {
        for (const bool closedCleanly : { false, true })
        {
            benchmark::RegisterBenchmark ((std::string (label) + (closedCleanly ? "/ClosedCleanly" : "/QuickCheck")).c_str(),
                                          [size = size, closedCleanly] (benchmark::State& s)
                                          { databaseCheck (s, size, closedCleanly); })
                ->Unit (benchmark::kMillisecond)
                ->Iterations (3)
                ->Repetitions (3);
        }
    }

    return true;
}();
}
