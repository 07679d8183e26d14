// The sample table on a library of 100,000 files: a full repaint of the
// visible rows with every column shown, a scroll from the top to the bottom in
// 200 steps (each step's window load and paint, by the clock and by the
// message thread's CPU time), select-all and a Shift range
// over the whole result. Each is measured once the search index is ready
// (index_ready 1); SQL answers until then.

#include "BenchEditorHost.h"
#include "ProcessFigures.h"

#include "controller/SearchActions.h"
#include "state/LayoutState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "ui/browser/LibraryTableView.h"
#include "ui/browser/RightPanelView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
using namespace vexa;
using Clock = std::chrono::steady_clock;

// An editor tall enough for about 20 rows, every column shown.
struct OpenTable
{
    bench::EditorHost host;
    std::unique_ptr<VexaWaveEditor> editor;
    LibraryTableView* table = nullptr;

    explicit OpenTable (benchmark::State& state)
    {
        auto& model = dynamic_cast<AppActions*> (host.processor->getController())->getModel();
        model.getLayoutState()->visibleColumns = 0xffff;
        editor = host.open();
        editor->setSize (1600, 1000);
        for (auto* child : editor->getChildren())
            if (auto* panel = dynamic_cast<RightPanelView*> (child))
                table = &panel->getTable();
        // The table as a user meets it: the search index loads in the
        // background within a second of start-up, before anyone could scroll
        // or Shift-click through 100,000 rows; until then SQL answers (the
        // start-up's concern, measured by its own benchmark).
        juce::SharedResourcePointer<LocalDataService> data;
        const bool indexReady = test::runMessageLoopUntil ([&data]
                                                           { return data->getSearchIndex().isTakenIn(); },
                                                           30000);
        state.counters["index_ready"] = indexReady ? 1 : 0;
        test::flushMessages();
        // The table is on screen before anyone scrolls or repaints it: its
        // first paint (fonts and glyphs made, images first allocated) is the
        // editor's opening, reported on its own, not a step of what follows.
        state.counters["first_paint_ms"] = paintMs();
    }

    ~OpenTable() { host.close (editor); }

    AppActions& actions() { return *dynamic_cast<AppActions*> (host.processor->getController()); }
    juce::TableListBox& list() { return table->getListBox(); }

    double paintMs()
    {
        const auto start = Clock::now();
        auto image = list().createComponentSnapshot (list().getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getWidth());
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }
};

// The first run of a sort order after the index loaded also builds that order.
void reportSpread (benchmark::State& state, std::vector<double> times)
{
    if (times.empty())
        return;
    state.counters["first_ms"] = times.front();
    std::sort (times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}

void SampleTableFullRepaint (benchmark::State& state)
{
    OpenTable open (state);
    state.counters["rows"] = (double) open.list().getViewport()->getViewHeight() / open.list().getRowHeight();
    state.counters["result"] = open.actions().getSampleList().getTotalSize();
    for (auto _ : state)
        state.SetIterationTime (open.paintMs() / 1000.0);
}
BENCHMARK (SampleTableFullRepaint)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (50);

void SampleTableScrollTopToBottom (benchmark::State& state)
{
    OpenTable open (state);
    auto& viewport = *open.list().getViewport();
    const auto bottom = open.list().getRowHeight() * open.actions().getSampleList().getTotalSize() - viewport.getViewHeight();
    constexpr int steps = 200;
    std::vector<double> all, allCpu;
    for (auto _ : state)
    {
        std::vector<double> times;
        for (int step = 0; step <= steps; ++step)
        {
            const auto start = Clock::now();
            const auto cpuStart = bench::threadCpuMs();
            viewport.setViewPosition (0, (int) ((juce::int64) bottom * step / steps));
            auto image = open.list().createComponentSnapshot (open.list().getLocalBounds(), true, 1.0f);
            benchmark::DoNotOptimize (image.getWidth());
            allCpu.push_back (bench::threadCpuMs() - cpuStart);
            times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        }
        all.insert (all.end(), times.begin(), times.end());
        std::sort (times.begin(), times.end());
        state.SetIterationTime (times.back() / 1000.0);
        viewport.setViewPosition (0, 0);
    }
    // Over every step of every pass.
    std::sort (all.begin(), all.end());
    state.counters["median_ms"] = all[all.size() / 2];
    state.counters["p99_ms"] = all[all.size() * 99 / 100];
    state.counters["worst_ms"] = all.back();
    // The message thread's own CPU time per step: what a loaded machine's
    // other work neither adds to nor hides.
    std::sort (allCpu.begin(), allCpu.end());
    state.counters["median_cpu_ms"] = allCpu[allCpu.size() / 2];
    state.counters["worst_cpu_ms"] = allCpu.back();
}
BENCHMARK (SampleTableScrollTopToBottom)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);

void SampleTableSelectAll (benchmark::State& state)
{
    OpenTable open (state);
    auto& search = open.actions().getSearchActions();
    std::vector<double> times;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        search.selectAllResults();
        times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        state.SetIterationTime (times.back() / 1000.0);
        state.counters["selected"] = open.actions().getModel().getMultipleSelectionModel()->getNumSelected();
        search.clearMultiSelection();
    }
    reportSpread (state, times);
}
BENCHMARK (SampleTableSelectAll)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);

void SampleTableShiftRange (benchmark::State& state)
{
    OpenTable open (state);
    auto& model = *open.table->getModel();
    auto& search = open.actions().getSearchActions();
    const auto last = open.actions().getSampleList().getTotalSize() - 1;
    const auto click = [&open, &model] (int row, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        model.cellClicked (row, LibraryTableModel::multiSelectColumn,
                           juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 1.0f, 0, 0, 0, 0,
                                             open.table, open.table, now, {}, now, 1, false));
    };
    std::vector<double> times;
    for (auto _ : state)
    {
        click (0, juce::ModifierKeys::leftButtonModifier);
        const auto start = Clock::now();
        click (last, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
        times.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
        state.SetIterationTime (times.back() / 1000.0);
        state.counters["selected"] = open.actions().getModel().getMultipleSelectionModel()->getNumSelected();
        search.clearMultiSelection();
    }
    reportSpread (state, times);
}
BENCHMARK (SampleTableShiftRange)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace
