// One keystroke in the search field of the real editor on a library of
// 100,000 files, end to end: the suggestions, the live search, the table's
// refresh, the chips and the count, and the editor painted off-screen. And
// the suggestion pass alone.

#include "BenchEditorHost.h"

#include "state/SampleListModel.h"
#include "ui/browser/SearchView.h"
#include "ui/browser/TypeAheadDropdown.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
using namespace vexa;
using Clock = std::chrono::steady_clock;

struct OpenField
{
    bench::EditorHost host;
    std::unique_ptr<VexaWaveEditor> editor;
    TypeAheadDropdown* field = nullptr;

    OpenField()
    {
        editor = host.open();
        editor->setSize (1400, 900);
        for (auto* child : editor->getChildren())
            if (auto* bar = dynamic_cast<SearchView*> (child))
                field = &bar->getSearchField();
        test::flushMessages();
    }

    ~OpenField() { host.close (editor); }
};

// Each iteration types the next text of the cycle and lets the pause pass
// at once, as the timer would.
void SearchFieldKeystrokeEndToEnd (benchmark::State& state)
{
    OpenField open;
    const char* texts[] = { "Ki", "Kic", "Kick", "Kick ", "Kick 1", "Sn", "Sna", "Pad", "Perc", "" };
    std::vector<double> times;
    size_t i = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        open.field->getEditor().setText (texts[i++ % std::size (texts)], false);
        open.field->updateDropdown (true);
        auto image = open.editor->createComponentSnapshot (open.editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getWidth());
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        times.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }
    std::sort (times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}
BENCHMARK (SearchFieldKeystrokeEndToEnd)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (60);

void SearchFieldSuggestionPass (benchmark::State& state)
{
    OpenField open;
    open.field->getEditor().setText ("Ki", false);
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        open.field->gatherSuggestions (true);
        const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
        times.push_back (ms);
        state.SetIterationTime (ms / 1000.0);
    }
    std::sort (times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
}
BENCHMARK (SearchFieldSuggestionPass)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (100);

} // namespace
