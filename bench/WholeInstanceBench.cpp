// A whole plug-in instance on a generated library of 100,000 files (and,
// opt-in, 1,000,000: --benchmark_filter=Million), as a host makes it: the
// processor, its start-up, the editor opened at once, the data load, the
// search index and keystrokes in the search bar. Each run starts with no
// process-wide service alive, as a fresh process would, and resets the
// process's peak resident set first, so each run's peak is its own (run one
// size per process for the first run's too). Figures per run, median and
// worst over the repetitions:
// - usable_ms: from the processor's creation to the built editor's first
//   paint; msg_cpu_ms: the message thread's CPU time in that span;
//   longest_block_ms: the longest the message thread went without taking
//   its events, from the start to the index being ready.
// - index_ms: until the search index is ready; first_key_ms: the keystroke
//   right after it; slowest_key_ms: the slowest of 25 more (words, prefixes,
//   sorts, the empty search); after_write_ms: a keystroke right after a
//   write through the writer.
// - peak_MiB / rss_MiB: the process's peak and current resident set
//   (peak_MB: the peak in millions of bytes, as the goal is put); start_MiB:
//   the resident set as the run starts.
// WholeInstanceTwentyInTurn100k: 20 instances made and destroyed in turn, and
// what they leave resident and in the heap, the first and the 19 after it
// apart (see instancesInTurn).

#include "InstalledLibrary.h"
#include "ProcessFigures.h"

#include "controller/SearchActions.h"
#include "database/DatabaseIntegrityCheck.h"
#include "database/SearchIndex.h"
#include "database/SampleSettingsStore.h"
#include "state/SearchFilterState.h"
#include "state/TagsModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include <cctype>
#include <cstdio>
#include <cstring>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using namespace vexa;
using bench::Clock;

// The peak resident set starts again from the current one, after the heap
// has given back what the runs before left free.
void resetPeakResident()
{
    malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
}

using bench::closeInstance;
using bench::installLibrary;
using bench::MessageLoop;
using bench::msSince;

double timedKey (const std::function<void()>& key)
{
    const auto start = Clock::now();
    key();
    return msSince (start);
}

void wholeInstance (benchmark::State& state, int numFiles)
{
    if (numFiles >= 1000000 && benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
    {
        state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        installLibrary (numFiles);
        test::flushMessages();
        resetPeakResident();
        const auto startMiB = bench::residentMiB();
        state.ResumeTiming();

        MessageLoop loop;
        const auto start = Clock::now();
        const auto cpuStart = bench::threadCpuMs();

        std::unique_ptr<TonalithPluginProcessor> processor (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
        std::unique_ptr<VexaWaveEditor> editor (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));

        if (! loop.until ([&]
                          { return editor->isContentBuilt(); },
                          120000))
        {
            state.SkipWithError ("the editor was not built");
            break;
        }

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getWidth());
        const auto usableMs = msSince (start);
        const auto messageCpuMs = bench::threadCpuMs() - cpuStart;

        auto& actions = *dynamic_cast<AppActions*> (processor->getController());
        juce::SharedResourcePointer<LocalDataService> data;
        auto& search = actions.getSearchActions();

        if (! loop.until ([&]
                          { return data->getSearchIndex().isTakenIn(); },
                          300000))
        {
            state.SkipWithError ("the search index was not ready");
            break;
        }

        const auto indexMs = msSince (start);
        const auto longestBlockMs = loop.longestBlockMs;

        const auto firstKeyMs = timedKey ([&]
                                          { search.setSearchText ("k"); });

        const std::function<void()> keys[] = {
            [&]
            { search.setSearchText ("ki"); },
            [&]
            { search.setSearchText ("kic"); },
            [&]
            { search.setSearchText ("kick"); },
            [&]
            { search.setSortOrder (SearchFilterState::nameColumn, false, false); },
            [&]
            { search.setSearchText ("b"); },
            [&]
            { search.setSearchText ("bass"); },
            [&]
            { search.setSearchText ({}); },
        };

        double slowestKeyMs = 0.0;
        for (int i = 0; i < 25; ++i)
            slowestKeyMs = std::max (slowestKeyMs, timedKey (keys[(size_t) i % std::size (keys)]));

        data->sampleSettings().setTempo (numFiles / 2, 123.0);
        const auto afterWriteMs = timedKey ([&]
                                            { search.setSearchText ("dark"); });

        state.counters["usable_ms"] = usableMs;
        state.counters["msg_cpu_ms"] = messageCpuMs;
        state.counters["longest_block_ms"] = longestBlockMs;
        state.counters["index_ms"] = indexMs;
        state.counters["first_key_ms"] = firstKeyMs;
        state.counters["slowest_key_ms"] = slowestKeyMs;
        state.counters["after_write_ms"] = afterWriteMs;
        state.counters["files"] = actions.getSampleList().getTotalSize();
        state.counters["index_MiB"] = (double) data->getSearchIndex().memoryBytes() / 1048576.0;
        state.counters["tagmap_MiB"] = (double) juce::SharedResourcePointer<TagsModel>()->fileTagMapBytes() / 1048576.0;
        state.counters["rss_MiB"] = bench::residentMiB();
        state.counters["peak_MiB"] = bench::peakResidentMiB();
        state.counters["peak_MB"] = bench::peakResidentMiB() * 1048576.0 / 1.0e6;
        // What the runs before left resident, which this run's peak includes.
        state.counters["start_MiB"] = startMiB;

        state.PauseTiming();
        closeInstance (processor, editor);
        state.ResumeTiming();
    }
}

size_t threadCount()
{
    return (size_t) std::distance (std::filesystem::directory_iterator ("/proc/self/task"), std::filesystem::directory_iterator());
}

// The heap's arenas as the heap itself lists them: how many, and the bytes in
// use in its main arena and in its thread arenas (an arena's system memory
// less its free chunks, its top among them).
struct HeapArenas
{
    size_t count = 0;
    double mainInUseMiB = 0.0, threadsInUseMiB = 0.0;

    HeapArenas()
    {
        char* text = nullptr;
        size_t size = 0;
        auto* stream = open_memstream (&text, &size);
        if (stream == nullptr)
            return;
        malloc_info (0, stream);
        fclose (stream);

        const auto sizeAfter = [] (const char* from, const char* end, const char* tag)
        {
            const auto* at = std::strstr (from, tag);
            const auto* field = at != nullptr && at < end ? std::strstr (at, "size=\"") : nullptr;
            return field != nullptr && field < end ? std::strtod (field + 6, nullptr) : 0.0;
        };

        for (const auto* at = text; (at = std::strstr (at, "<heap nr=")) != nullptr; ++at)
        {
            const auto* end = std::strstr (at, "</heap>");
            if (end == nullptr)
                break;
            const auto inUse = sizeAfter (at, end, "<system type=\"current\"") - sizeAfter (at, end, "<total type=\"fast\"")
                             - sizeAfter (at, end, "<total type=\"rest\"");
            (count++ == 0 ? mainInUseMiB : threadsInUseMiB) += inUse / 1048576.0;
        }
        free (text);
    }
};

// The heap's bytes in use, whatever pages it keeps resident beside them.
double heapInUseMiB()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd) / 1048576.0;
}

// The library generated and installed in a child process: its sorts free
// blocks big enough to raise the heap's thresholds, after which every thread's
// arena keeps more free memory resident, which no host would have done.
void installLibraryApart (int numFiles)
{
    const auto child = fork();
    if (child == 0)
    {
        try
        {
            installLibrary (numFiles);
        }
        catch (...)
        {
            _exit (1);
        }
        _exit (0);
    }

    int status = 0;
    if (child < 0 || waitpid (child, &status, 0) != child || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        throw std::runtime_error ("the library was not installed");

    bench::EditorHost::installed() = 0;
}

std::string threadName (const std::filesystem::path& task)
{
    std::string name;
    std::getline (std::ifstream (task / "comm"), name);
    return name;
}

// The threads an instance runs, as the message loop sees them between its
// turns while the instance starts: the most at once (the process's own among
// them) and how many it started. Each thread that allocates while as many
// others run takes a heap arena of its own.
struct ThreadCensus
{
    size_t mostAtOnce = 0;
    std::set<std::string> seen;

    void look()
    {
        size_t now = 0;
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        {
            ++now;
            seen.insert (task.path().filename().string());
        }
        mostAtOnce = std::max (mostAtOnce, now);
    }

    // Prints the threads running whenever the heap has made arenas since the
    // last look (the first: since the census began): the ones that took them
    // are among those.
    void noteNewArenas()
    {
        const HeapArenas arenas;
        if (arenas.count <= arenasSeen)
            return;

        arenasSeen = arenas.count;
        std::string names;
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
            names += " [" + threadName (task.path()) + "]";
        std::fprintf (stderr, "arenas %zu, threads running:%s\n", arenas.count, names.c_str());
    }

    size_t arenasSeen = HeapArenas().count;
};

// The heap's anonymous memory resident, in MiB: its main arena ([heap]) and
// its thread arenas (unnamed mappings on a 64 MiB boundary, where the heap
// places them).
std::pair<double, double> heapResidentMiB (std::vector<double>* eachArenaKiB = nullptr)
{
    std::ifstream smaps ("/proc/self/smaps");
    std::string line;
    double mainKiB = 0.0, arenasKiB = 0.0;
    double* counted = nullptr;

    while (std::getline (smaps, line))
    {
        // A mapping's line starts with its address, in lower-case hex; its
        // fields' names start with a capital.
        if (! line.empty() && (std::isdigit ((unsigned char) line[0]) || (line[0] >= 'a' && line[0] <= 'f')))
        {
            std::istringstream fields (line);
            std::string range, perms, offset, device, inode, name;
            fields >> range >> perms >> offset >> device >> inode >> name;
            const auto start = std::stoull (range.substr (0, range.find ('-')), nullptr, 16);
            counted = name == "[heap]"                                  ? &mainKiB
                    : name.empty() && start % (64ull << 20) == 0 ? &arenasKiB
                                                                        : nullptr;
        }
        else if (counted != nullptr && line.rfind ("Anonymous:", 0) == 0)
        {
            *counted += std::stod (line.substr (10));
            if (eachArenaKiB != nullptr && counted == &arenasKiB)
                eachArenaKiB->push_back (std::stod (line.substr (10)));
        }
    }

    return { mainKiB / 1024.0, arenasKiB / 1024.0 };
}

// The resident set and its two parts, pages of files and anonymous memory,
// and of the latter what the heap's arenas hold.
struct Resident
{
    double all = bench::residentMiB(), file = bench::processMemoryMiB ("RssFile"), anon = bench::processMemoryMiB ("RssAnon");
    std::pair<double, double> heap = heapResidentMiB();
    HeapArenas arenas;
};

// Instances made and destroyed in turn in one process, as a DAW session opens
// and closes them: each is built with its editor, searched once the index is
// ready and destroyed, and the heap trimmed. What they leave resident, split
// into pages of files (the code, the fonts) and anonymous memory (the heap,
// stacks): left_*: after the last minus before the first; first_*: after the
// first minus before it, what the first pages in once (the program's code
// among it); after_first_*: after the last minus after the first, what
// instances 2 to 20 add. heap_left_MiB: the heap's bytes in use after the
// last minus before the first; left_main_arena_MiB / left_thread_arenas_MiB
// (first_*: after the first): of left_anon, what the heap's main arena and
// its thread arenas hold resident, *_in_use_MiB of it in use by the heap's
// own count, left_thread_arenas_free_MiB free (free_per_new_arena_KiB: per
// arena the instances made), left_other_anon_MiB outside the arenas (thread
// stacks among it); threads_left: threads the instances left running;
// arenas / arenas_after_first: the heap's arenas after the last / the first
// (each thread that allocates while as many others run gets one, and keeps
// its free top);
// threads_at_once: the most threads the process ran while an instance
// started; threads_started_first / _after_first: the threads the first
// started, and each of the others on average, until it was searched.
// VEXA_BENCH_INSTANCES=N makes N instances (20 at least) and prints to stderr
// what each leaves, the threads running whenever the heap makes arenas, and
// the threads left running after the last.
void instancesInTurn (benchmark::State& state, int numFiles, int instances)
{
    const bool printEach = juce::SystemStats::getEnvironmentVariable ("VEXA_BENCH_INSTANCES", {}).isNotEmpty();
    instances = std::max (instances, juce::SystemStats::getEnvironmentVariable ("VEXA_BENCH_INSTANCES", {}).getIntValue());

    for (auto _ : state)
    {
        installLibraryApart (numFiles);
        test::flushMessages();
        resetPeakResident();
        const Resident start;
        const auto startHeapMiB = heapInUseMiB();
        const auto startThreads = threadCount();
        ThreadCensus before;
        before.look();
        Resident afterFirst;
        size_t threadsAtOnce = 0, startedByFirst = 0, startedByOthers = 0;

        for (int i = 0; i < instances; ++i)
        {
            MessageLoop loop;
            ThreadCensus census;
            census.look();
            const auto running = census.seen;
            std::unique_ptr<TonalithPluginProcessor> processor (dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()));
            std::unique_ptr<VexaWaveEditor> editor (dynamic_cast<VexaWaveEditor*> (processor->createEditorIfNeeded()));

            {
                juce::SharedResourcePointer<LocalDataService> data;
                if (! loop.until ([&] { return editor->isContentBuilt() && data->getSearchIndex().isTakenIn(); }, 300000,
                                  [&]
                                  {
                                      census.look();
                                      if (printEach)
                                          census.noteNewArenas();
                                  }))
                {
                    state.SkipWithError ("the instance was not ready");
                    return;
                }

                auto& search = dynamic_cast<AppActions*> (processor->getController())->getSearchActions();
                for (const auto* text : { "k", "kick", "bass", "" })
                    search.setSearchText (text);
            }

            census.look();
            threadsAtOnce = std::max (threadsAtOnce, census.mostAtOnce);
            const auto started = census.seen.size() - running.size();
            (i == 0 ? startedByFirst : startedByOthers) += started;

            processor->editorBeingDeleted (editor.get());
            editor.reset();
            processor.reset();
            test::flushMessages();
            malloc_trim (0);

            if (i == 0)
                afterFirst = Resident();

            if (printEach)
            {
                const Resident now;
                std::fprintf (stderr, "instance %d, MiB over the start: anon %.3f, main arena %.3f (in use %.3f), thread arenas %.3f (in use %.3f); arenas %zu\n",
                              i + 1, now.anon - start.anon, now.heap.first - start.heap.first, now.arenas.mainInUseMiB - start.arenas.mainInUseMiB,
                              now.heap.second - start.heap.second, now.arenas.threadsInUseMiB - start.arenas.threadsInUseMiB, now.arenas.count);
            }
        }

        const Resident last;

        if (printEach)
        {
            std::vector<double> eachArenaKiB;
            heapResidentMiB (&eachArenaKiB);
            std::sort (eachArenaKiB.rbegin(), eachArenaKiB.rend());
            std::string kib;
            for (const auto k : eachArenaKiB)
                kib += " " + std::to_string ((int) k);
            std::fprintf (stderr, "thread arenas' resident KiB, most first:%s\n", kib.c_str());
        }

        if (printEach)
            for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
                if (before.seen.count (task.path().filename().string()) == 0)
                    std::fprintf (stderr, "left running: %s\n", threadName (task.path()).c_str());
        state.counters["left_MiB"] = last.all - start.all;
        state.counters["left_file_MiB"] = last.file - start.file;
        state.counters["left_anon_MiB"] = last.anon - start.anon;
        state.counters["first_MiB"] = afterFirst.all - start.all;
        state.counters["first_file_MiB"] = afterFirst.file - start.file;
        state.counters["first_anon_MiB"] = afterFirst.anon - start.anon;
        state.counters["after_first_MiB"] = last.all - afterFirst.all;
        state.counters["after_first_file_MiB"] = last.file - afterFirst.file;
        state.counters["after_first_anon_MiB"] = last.anon - afterFirst.anon;
        state.counters["left_main_arena_MiB"] = last.heap.first - start.heap.first;
        state.counters["left_thread_arenas_MiB"] = last.heap.second - start.heap.second;
        state.counters["first_main_arena_MiB"] = afterFirst.heap.first - start.heap.first;
        state.counters["first_thread_arenas_MiB"] = afterFirst.heap.second - start.heap.second;
        state.counters["heap_left_MiB"] = heapInUseMiB() - startHeapMiB;
        state.counters["threads_left"] = (double) threadCount() - (double) startThreads;
        // Of what the arenas hold resident, what is free: a thread arena keeps
        // its top's pad resident for the next thread that takes it, however
        // hard the heap is trimmed.
        const auto newArenas = (double) last.arenas.count - (double) start.arenas.count;
        const auto threadArenasFreeMiB = (last.heap.second - start.heap.second) - (last.arenas.threadsInUseMiB - start.arenas.threadsInUseMiB);
        state.counters["left_main_arena_in_use_MiB"] = last.arenas.mainInUseMiB - start.arenas.mainInUseMiB;
        state.counters["left_thread_arenas_in_use_MiB"] = last.arenas.threadsInUseMiB - start.arenas.threadsInUseMiB;
        state.counters["left_thread_arenas_free_MiB"] = threadArenasFreeMiB;
        state.counters["free_per_new_arena_KiB"] = newArenas > 0 ? threadArenasFreeMiB * 1024.0 / newArenas : 0.0;
        // Anonymous memory outside the arenas: thread stacks (live, and dead
        // ones the C library keeps for reuse), blocks mapped on their own.
        state.counters["left_other_anon_MiB"] = (last.anon - start.anon) - (last.heap.first - start.heap.first) - (last.heap.second - start.heap.second);
        state.counters["arenas"] = (double) last.arenas.count;
        state.counters["arenas_after_first"] = (double) afterFirst.arenas.count;
        state.counters["threads_at_once"] = (double) threadsAtOnce;
        state.counters["threads_started_first"] = (double) startedByFirst;
        state.counters["threads_started_after_first"] = (double) startedByOthers / std::max (1, instances - 1);
        state.counters["start_MiB"] = start.all;
        state.counters["peak_MiB"] = bench::peakResidentMiB();
    }
}

double maxOf (const std::vector<double>& v)
{
    return *std::max_element (v.begin(), v.end());
}

struct Registration
{
    Registration()
    {
        for (const auto& [size, label] : { std::pair<int, const char*> { 100000, "WholeInstance100k" },
                                           std::pair<int, const char*> { 1000000, "WholeInstanceMillion" } })
            benchmark::RegisterBenchmark (label, [size = size] (benchmark::State& s)
                                          { wholeInstance (s, size); })
                ->Unit (benchmark::kMillisecond)
                ->Iterations (1)
                ->Repetitions (3)
                ->ComputeStatistics ("max", maxOf)
                ->ReportAggregatesOnly (false);

        benchmark::RegisterBenchmark ("WholeInstanceTwentyInTurn100k", [] (benchmark::State& s)
                                      { instancesInTurn (s, 100000, 20); })
            ->Unit (benchmark::kMillisecond)
            ->Iterations (1);
    }
};

const Registration registration;
} // namespace
