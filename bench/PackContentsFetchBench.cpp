/*
 * Times PackSourceBuilder turning a list of products into library sources while a local test
 * server answers each contents request late and with the same canned reply. The products are built
 * once and passed by pointer. Each pass gets its own PackBuilderRun, made and torn down with the
 * timer paused. The register is counted after the timed call, so a pass that lost packs shows as
 * an error and not as a fast time.
 */
#include "PackBuilderRun.h"
#include "database/LocalDataService.h"
#include "online/PackSourceBuilder.h"
#include "online/ProductLists.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"
#include "state/TagsModel.h"
#include "support/StoreTestServer.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int packCount = 5000;
// At one request per pack, asking one after another would wait 5,000 x 20 ms = 100 s, so a shorter
// time means that requests overlapped.
constexpr auto serverDelay = std::chrono::milliseconds (20);

// A small pack's contents: four samples in two folders.
std::string smallPack()
{
    std::string files;
    for (int i = 0; i < 4; ++i)
        files += std::string (i > 0 ? "," : "") + R"({"filename":"s)" + std::to_string (i) + R"(.wav","filePath":"/Loops )"
                 + std::to_string (i % 2) + "/s" + std::to_string (i)
                 + R"(.wav","fileSize":"1200","s3UriLocation":"https://s3.example/x","previewUri":"https://s3.example/x.ogg",)"
                   R"("meta":{"bpm":"124","length":"2500","key":"5","hash":"0","loop":true,"peak":"0.5"}})";
    return R"({"rootFolder":"","contents":[)" + files + "]}";
}

// The product-data fetch of 5,000 packs against a local store answering each
// pack-contents request in 20 ms: requests, parsing, sources and rows.
void fetchFiveThousandPacksMetadata (benchmark::State& state)
{
    vexa::test::StoreTestServer server;
    server.setDelay (serverDelay);
    server.setReply ("/api/packcontents/", smallPack());
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pack-fetch-bench");
    int runs = 0;

    // Sized up front: list holds pointers into this vector, which growing it would invalidate.
    std::vector<vexa::Product> products ((size_t) packCount);
    std::vector<const vexa::Product*> list;
    for (int i = 0; i < packCount; ++i)
    {
        auto& p = products[(size_t) i];
        p.id = 10000 + i;
        p.title = "Pack " + juce::String (i);
        p.archiveLinks = { "packs/" + juce::String (i) + ".zip" };
        list.push_back (&p);
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        auto run = std::make_unique<vexa::bench::PackBuilderRun> (folder, runs++);
        run->builder->setApiHost (server.baseUrl());
        state.ResumeTiming();

        run->builder->downloadProductsData (list, nullptr, 0.0, 1.0);

        state.PauseTiming();
        if (run->library->getSources().size() != (size_t) packCount)
            state.SkipWithError ("not every pack became a library source");
        run.reset();
        state.ResumeTiming();
    }

    state.SetItemsProcessed (state.iterations() * packCount);
    // Each repetition starts again with runs at 0, so the folder must go or vexa0.db3 would still
    // be there.
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (fetchFiveThousandPacksMetadata)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (1)->Repetitions (3);
