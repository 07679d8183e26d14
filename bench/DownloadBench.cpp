/*
 * Times fetching the same small files from a test server in two ways, through
 * ProductDownloadService and with plain threads, so that the difference shows what the scheduler
 * adds. Both benchmarks build one DownloadBenchSetUp for all their iterations and empty its folder
 * before each one with the clock paused.
 */
#include "database/LocalDataService.h"
#include "online/ProductDownloadService.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/FileSourceInfo.h"
#include "state/LibraryState.h"
#include "support/StoreTestServer.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{
constexpr int sampleCount = 1000;
constexpr int sampleBytes = 8192;
// Sets the thread count of the bare benchmark alone; the scheduler is not given it.
constexpr int parallelLimit = 6;
// Ties the items to the source registered in the set-up. LibraryState is shared within the
// process, so no other source may use this id meanwhile.
constexpr int benchSourceId = 900001;

struct DownloadBenchSetUp
{
    DownloadBenchSetUp()
    {
        // Each reply is 8,192 equal bytes rather than real audio, served under "/s/0.wav" to
        // "/s/999.wav".
        const std::string body (sampleBytes, 's');
        for (int i = 0; i < sampleCount; ++i)
            server.setReply ("/s/" + std::to_string (i) + ".wav", body);

        root.createDirectory();
        library->addSource (benchSourceId, root, -1, "Bench Pack", vexa::FileSourceInfo {}, false);
    }

    ~DownloadBenchSetUp()
    {
        library->removeSource (benchSourceId);
        root.deleteRecursively();
    }

    // Must match the paths given to setReply.
    juce::String urlOf (int i) const { return server.baseUrl() + "/s/" + juce::String (i) + ".wav"; }

    vexa::test::StoreTestServer server;
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-pack");
    juce::SharedResourcePointer<vexa::LibraryState> library;
    juce::SharedResourcePointer<vexa::MainLog> log;
    juce::SharedResourcePointer<vexa::FavouritesModel> favourites;
    vexa::LocalDataService data;
};

// 1,000 small samples through the scheduler (6 at a time, each moved into
// the pack's folder, notices and task status included).
void downloadSamplesThroughTheScheduler (benchmark::State& state)
{
    DownloadBenchSetUp setUp;

    for (auto _ : state)
    {
        state.PauseTiming();
        setUp.root.deleteRecursively();
        setUp.root.createDirectory();
        // Scheduler and items are made anew for each iteration, since an item keeps its download
        // state. Both are destroyed at the end of the loop body, with the clock running.
        vexa::ProductDownloadService scheduler ({ *setUp.library, setUp.data, *setUp.log });
        std::vector<std::shared_ptr<vexa::AudioLibraryItem>> items;

        for (int i = 0; i < sampleCount; ++i)
        {
            items.push_back (std::make_shared<vexa::AudioLibraryItem> (*setUp.favourites, i, juce::String (i) + ".wav",
                                                                       setUp.root.getChildFile (juce::String (i) + ".wav"), benchSourceId,
                                                                       sampleBytes, 0, setUp.urlOf (i), juce::String()));
            items.back()->setDownloadStatus (vexa::DownloadStatus::remote);
        }
        state.ResumeTiming();

        for (auto& item : items)
            scheduler.downloadSample (item, 1);

        // This thread has to turn the message loop itself, or messages posted to it would stay
        // undelivered. A failed download counts as finished, so an error cannot keep the loop
        // waiting, but neither does it show in the result.
        while (! std::all_of (items.begin(), items.end(), [] (auto& i)
                              { return i->isDownloaded() || i->hasDownloadFailed(); }))
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // Samples per iteration, not a total over the iterations.
    state.counters["samples"] = sampleCount;
}

// The same files fetched bare: 6 threads, one request after another, each
// written to a file.
void downloadSamplesBare (benchmark::State& state)
{
    DownloadBenchSetUp setUp;

    for (auto _ : state)
    {
        state.PauseTiming();
        setUp.root.deleteRecursively();
        setUp.root.createDirectory();
        state.ResumeTiming();

        // Each thread claims the next index by raising the counter, so no file is fetched twice.
        // After 999 each of the six draws one number too high and ends, leaving the counter at
        // 1006.
        std::atomic<int> next { 0 };
        std::vector<std::thread> threads;

        for (int t = 0; t < parallelLimit; ++t)
            threads.emplace_back ([&]
                                  {
                                      for (int i = next++; i < sampleCount; i = next++)
                                      {
                                          juce::WebInputStream in (juce::URL (setUp.urlOf (i)), false);
                                          juce::FileOutputStream out (setUp.root.getChildFile (juce::String (i) + ".wav"));
                                          if (in.connect (nullptr))
                                              out.writeFromInputStream (in, -1);
                                      } });

        for (auto& t : threads)
            t.join();
    }

    state.counters["samples"] = sampleCount;
}
} // namespace

// Real time is reported because the work is spread over several threads, which the main thread's
// CPU time would miss.
BENCHMARK (downloadSamplesThroughTheScheduler)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (downloadSamplesBare)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
