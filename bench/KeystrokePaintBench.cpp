// A key pressed in the search field of the real editor, shown in a window on
// the display, timed until the window has painted what the key changed: the
// key goes in through the window's peer, the typing pause passes at once (as
// its timer would fire), every message the key set off is delivered (the
// live search with its window of rows, the table's rows, tag chips and count,
// the search field's chips and suggestions), then the window paints its
// invalidated areas, and the display has taken in the painted image. Words
// are typed a letter at a time and deleted again to an empty field; on the
// search benchmark's library of 100,000 files and
// (opt-in, --benchmark_filter=Million) of 1,000,000. VEXA_BENCH_KEYS=1 prints every key's time to stderr.

// The window system's own declarations: the benchmark waits on its pending images.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "BenchEditorHost.h"
#include "ProcessFigures.h"

#include "database/LocalSearchService.h"
#include "state/SampleListModel.h"
#include "ui/browser/TypeAheadDropdown.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <typeinfo>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using namespace vexa;
using Clock = std::chrono::steady_clock;

// Delivers every message posted so far, and those they post in turn (three
// rounds), without the idle waits of a timed loop.
void deliverPostedMessages()
{
    for (int round = 0; round < 3; ++round)
    {
        auto arrived = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([arrived]
                                         { arrived->store (true); });
        while (! arrived->load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
    }
}

// Over the whole window, drawn last: records which cells of a grid a paint
// covers, to tell what a key drew (VEXA_BENCH_KEYS=2).
struct PaintedCells : juce::Component
{
    static constexpr int cell = 10;
    std::vector<juce::Rectangle<int>> painted;
    PaintedCells()
    {
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }
    void paint (juce::Graphics& g) override
    {
        for (int y = 0; y < getHeight(); y += cell)
            for (int x = 0; x < getWidth(); x += cell)
                if (g.clipRegionIntersects ({ x, y, cell, cell }))
                    painted.push_back ({ x, y, cell, cell });
    }
    // The painted area, and the editor's components it fell on, deepest two levels.
    std::string describe (juce::Component& editor) const
    {
        std::map<std::string, int> on;
        for (const auto& r : painted)
        {
            auto* c = editor.getComponentAt (r.getCentre());
            std::vector<std::string> path;
            for (auto* p = c; p != nullptr && p != &editor; p = p->getParentComponent())
                path.push_back (p->getName().isNotEmpty() ? p->getName().toStdString() : typeid (*p).name());
            std::string name = path.empty() ? "editor" : path.back();
            if (path.size() > 1)
                name += "/" + path[path.size() - 2];
            ++on[name];
        }
        std::string text = std::to_string (painted.size() * cell * cell / 1000) + "k px:";
        for (const auto& [name, n] : on)
            text += " " + name + "=" + std::to_string (n);
        return text;
    }
};

struct OnScreenEditor
{
    bench::EditorHost host;
    std::unique_ptr<VexaWaveEditor> editor;
    TypeAheadDropdown* field = nullptr;
    juce::ComponentPeer* peer = nullptr;
    juce::String problem;

    explicit OnScreenEditor (int numFiles)
        : host (numFiles)
    {
        open();
    }

    ~OnScreenEditor() { host.close (editor); }

    void open()
    {
        editor = host.open();
        editor->setSize (1400, 900);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        field = bench::EditorHost::searchFieldOf (*editor);
        const auto indexReady = bench::EditorHost::waitForSearchIndex();
        peer = editor->getPeer();
        if (field == nullptr)
            problem = "the editor has no search field";
        else if (! indexReady)
            problem = "the search index never became ready";
        else if (peer == nullptr)
            problem = "the editor has no window";
        if (problem.isNotEmpty())
            return;
        // The window's first paint (glyphs, images) and its focus arriving
        // (which gives the focus to the editor) are its opening, not a key's;
        // then the field takes the keys, as a click on it gives them.
        for (int i = 0; i < 2; ++i)
        {
            field->getEditor().grabKeyboardFocus();
            settle();
        }
        if (! field->getEditor().hasKeyboardFocus (false))
            problem = "the search field has no keyboard focus";
        if (juce::SystemStats::getEnvironmentVariable ("VEXA_BENCH_KEYS", {}) == "2")
        {
            cells = std::make_unique<PaintedCells>();
            cells->setBounds (editor->getLocalBounds());
            cells->setInterceptsMouseClicks (false, false);
            editor->addAndMakeVisible (*cells);
        }
    }
    std::unique_ptr<PaintedCells> cells;

    // Between keys: what is left to deliver or paint, as a user's pause would.
    void settle()
    {
        test::runMessageLoopUntil ([]
                                   { return false; },
                                   40);
        paintAndWait();
        test::runMessageLoopUntil ([]
                                   { return false; },
                                   20);
        waitForShownImages();
    }

    // Of the last key: its messages before the pause, the pause's search and
    // what it set off, and the paint, each by the message thread's CPU.
    double keyCpuMs = 0.0, searchCpuMs = 0.0, paintCpuMs = 0.0;

    void press (const juce::KeyPress& key)
    {
        const auto start = bench::threadCpuMs();
        peer->handleKeyPress (key);
        deliverPostedMessages();
        const auto keyDone = bench::threadCpuMs();
        // What the pause's timer runs when it fires (it restarts with the next key).
        if (field->isWaitingForPause())
            field->updateDropdown (true);
        deliverPostedMessages();
        const auto searchDone = bench::threadCpuMs();
        paintAndWait();
        keyCpuMs = keyDone - start;
        searchCpuMs = searchDone - keyDone;
        paintCpuMs = bench::threadCpuMs() - searchDone;
    }

    // The peer paints nothing while an image it sent is not yet shown (a
    // repaint timer may have painted part of a key's changes meanwhile): so
    // the images are waited for first, and the key's own paint after it.
    void paintAndWait()
    {
        waitForShownImages();
        peer->performAnyPendingRepaintsNow();
        waitForShownImages();
    }

    void waitForShownImages()
    {
#if JUCE_LINUX || JUCE_BSD
        auto* system = juce::XWindowSystem::getInstance();
        const auto window = (::Window) peer->getNativeHandle();
        for (int round = 0; round < 100 && system->getNumPaintsPendingForWindow (window) > 0; ++round)
        {
            {
                juce::XWindowSystemUtilities::ScopedXLock lock;
                juce::X11Symbols::getInstance()->xSync (system->getDisplay(), False);
            }
            system->processPendingPaintsForWindow (window);
        }
        if (system->getNumPaintsPendingForWindow (window) > 0)
            problem = "the display never took in a painted image";
#endif
    }
};

// Each word typed a letter at a time, then deleted a letter at a time.
struct Key
{
    juce::KeyPress press;
    std::string textAfter;
};

std::vector<Key> typingOf (std::initializer_list<const char*> words)
{
    std::vector<Key> keys;
    for (const auto* word : words)
    {
        std::string text;
        for (const char* c = word; *c != 0; ++c)
        {
            text += *c;
            keys.push_back ({ juce::KeyPress (*c, 0, (juce::juce_wchar) *c), text });
        }
        while (! text.empty())
        {
            text.pop_back();
            keys.push_back ({ juce::KeyPress (juce::KeyPress::backspaceKey), text });
        }
    }
    return keys;
}

void typeWords (benchmark::State& state, OnScreenEditor& open)
{
    if (open.problem.isNotEmpty())
    {
        state.SkipWithError (open.problem.toRawUTF8());
        return;
    }
    const auto keys = typingOf ({ "kick", "snare", "pad", "vinyl", "rhodes", "120bpm", "lofi" });
    const bool printEach = juce::SystemStats::getEnvironmentVariable ("VEXA_BENCH_KEYS", {}).isNotEmpty();
    auto& text = open.field->getEditor();
    std::vector<double> times, cpuTimes, indexTimes;
    // Of the slowest key by the clock: the time the thread slept (waited on
    // something, or had its core taken by the hypervisor) and the time it
    // was runnable without a core.
    double worstKeyMs = 0.0, worstKeySleptMs = 0.0, worstKeyQueuedMs = 0.0, sleptMs = 0.0, queuedMs = 0.0;
    // Time the hypervisor took from these cores during a key (in 10-ms ticks).
    double worstKeyStealMs = 0.0;
    int keysWithSteal = 0;
    int wrongTexts = 0;
    auto& actions = *dynamic_cast<AppActions*> (open.host.processor->getController());
    auto& search = actions.getSearchService();
    for (auto _ : state)
    {
        for (const auto& key : keys)
        {
            open.settle();
            if (open.cells != nullptr)
                open.cells->painted.clear();
            const auto stealBefore = bench::stealMsOfAllowedCores();
            const auto start = Clock::now();
            const auto cpuStart = bench::threadCpuMs();
            const auto schedStart = bench::threadSchedMs();
            open.press (key.press);
            const auto cpu = bench::threadCpuMs() - cpuStart;
            const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            const auto schedEnd = bench::threadSchedMs();
            const auto steal = bench::stealMsOfAllowedCores() - stealBefore;
            if (steal > 0.0)
                ++keysWithSteal;
            const auto queued = schedEnd.waitingForCpu - schedStart.waitingForCpu;
            const auto slept = std::max (0.0, ms - (schedEnd.onCpu - schedStart.onCpu) - queued);
            sleptMs += slept;
            queuedMs += queued;
            if (ms > worstKeyMs)
                std::tie (worstKeyMs, worstKeySleptMs, worstKeyQueuedMs, worstKeyStealMs) = std::tuple (ms, slept, queued, steal);
            times.push_back (ms);
            cpuTimes.push_back (cpu);
            // SQL answers while the index loads (again), the start-up's concern.
            const auto byIndex = search.lastAnsweredByIndex();
            if (byIndex)
                indexTimes.push_back (ms);
            const auto shown = text.getText().toStdString();
            if (shown != key.textAfter)
            {
                ++wrongTexts;
                if (printEach)
                    std::fprintf (stderr, "the field shows \"%s\"\n", shown.c_str());
            }
            if (printEach)
                std::fprintf (stderr, "key -> \"%s\": %.2f ms (%.2f ms CPU: key %.2f, search %.2f, paint %.2f; %.2f ms slept, %.2f ms waiting for a core; host took %.0f ms), %d files%s\n",
                              key.textAfter.c_str(), ms, cpu, open.keyCpuMs, open.searchCpuMs, open.paintCpuMs, slept, queued, steal,
                              actions.getSampleList().getTotalSize(), byIndex ? "" : ", by SQL");
            if (open.cells != nullptr)
                std::fprintf (stderr, "   painted %s\n", open.cells->describe (*open.editor).c_str());
        }
        state.SetIterationTime (*std::max_element (times.end() - (long) keys.size(), times.end()) / 1000.0);
    }
    if (wrongTexts > 0)
        state.SkipWithError ("a key did not reach the search field");
    else if (open.problem.isNotEmpty())
        state.SkipWithError (open.problem.toRawUTF8());
    std::sort (times.begin(), times.end());
    std::sort (cpuTimes.begin(), cpuTimes.end());
    state.counters["keys"] = (double) times.size();
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[times.size() * 95 / 100];
    state.counters["worst_ms"] = times.back();
    state.counters["median_cpu_ms"] = cpuTimes[cpuTimes.size() / 2];
    state.counters["worst_cpu_ms"] = cpuTimes.back();
    state.counters["worst_key_slept_ms"] = worstKeySleptMs;
    state.counters["worst_key_queued_ms"] = worstKeyQueuedMs;
    state.counters["worst_key_host_ms"] = worstKeyStealMs;
    state.counters["keys_host_took_from"] = keysWithSteal;
    const auto allMs = std::accumulate (times.begin(), times.end(), 0.0);
    state.counters["slept_share"] = sleptMs / allMs;
    state.counters["queued_share"] = queuedMs / allMs;
    // The keys the index answered (a key of one letter searches nothing and
    // counts as answered by whatever answered the last search).
    std::sort (indexTimes.begin(), indexTimes.end());
    state.counters["sql_keys"] = (double) (times.size() - indexTimes.size());
    if (! indexTimes.empty())
    {
        state.counters["index_median_ms"] = indexTimes[indexTimes.size() / 2];
        state.counters["index_worst_ms"] = indexTimes.back();
    }
}

void KeystrokeToPaintedWindow100k (benchmark::State& state)
{
    OnScreenEditor open (100000);
    typeWords (state, open);
}
BENCHMARK (KeystrokeToPaintedWindow100k)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);

void KeystrokeToPaintedWindowMillion (benchmark::State& state)
{
    if (benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
    {
        state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
        return;
    }
    OnScreenEditor open (1000000);
    typeWords (state, open);
}
BENCHMARK (KeystrokeToPaintedWindowMillion)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);

} // namespace
