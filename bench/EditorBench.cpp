// The editor window on a generated library of 100,000 files: from the host
// asking for the editor to the first complete paint of the built interface,
// and the process's memory over 100 openings and closings. (The idle editor's
// CPU is measured on the Standalone in its own event loop: bench/idle-standalone.)

#include "BenchEditorHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>

namespace
{
using namespace vexa;
using bench::EditorHost;

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void EditorToFirstPaint (benchmark::State& state)
{
    EditorHost host;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto editor = host.open();
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize (image.getWidth());
        state.SetIterationTime (elapsed);
        host.close (editor);
    }
}
BENCHMARK (EditorToFirstPaint)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

void OpenAndClose100Times (benchmark::State& state)
{
    EditorHost host;
    for (int warm = 0; warm < 3; ++warm)
    {
        auto editor = host.open();
        host.close (editor);
    }
    for (auto _ : state)
    {
        const auto before = residentMegabytes();
        for (int i = 0; i < 100; ++i)
        {
            auto editor = host.open();
            host.close (editor);
        }
        state.counters["rss_growth_mb"] = residentMegabytes() - before;
    }
}
BENCHMARK (OpenAndClose100Times)->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
