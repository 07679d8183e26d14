// What one keystroke in the search bar costs: the count, a page of 1000 files
// with their items and tags, the tags and the keys of the result, for a
// generated library of 100,000 files (and, opt-in, 1,000,000:
// --benchmark_filter=Million). Each repetition is one keystroke, 25 per case;
// the report gives median and max per case. SearchText100k/SearchTextMillion:
// the texts of bench/text-search-table, each counted with a page of 100 by
// name. No account is logged in, so store samples that are not downloaded are
// left out and every result is counted.

#include "GeneratedSearchLibrary.h"
#include "ProcessFigures.h"
#include "controller/SharedServices.h"
#include "database/DatabaseSelectionTable.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "platform/MainLog.h"
#include "support/ListServices.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace
{
    using namespace vexa;

    using namespace vexa::bench;

    // One plug-in instance searching a generated library, built once per size.
    struct Instance
    {
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<LocalDataService> dataService;
        juce::SharedResourcePointer<LibraryState> libraryState;
        juce::SharedResourcePointer<TagsModel> tagsModel;
        juce::SharedResourcePointer<FavouritesModel> favouritesModel;
        juce::SharedResourcePointer<SharedServices> services;
        DatabaseSelectionTable selectionTable { *dataService };
        test::ListServices listServices;
        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
        MultipleSelectionModel selection { *tagsModel, selectionTable };
        VexaModel model { services->getModelServices(), &list, &selection };
        LocalSearchService service { model, list, *tagsModel, *favouritesModel, *libraryState, *mainLog };
        std::map<int, TagNode::Ptr> tags;

        explicit Instance (int numFiles)
        {
            // VEXA_SEARCH_BENCH_DIR keeps the generated libraries between runs.
            const auto file = keptLibrary (numFiles);

            if (! dataService->open (file, false))
                throw std::runtime_error ("the writer refused " + file.getFullPathName().toStdString());
            dataService->sources().getAllFileSources();
            libraryState->setTotalFileCount (numFiles);

            for (int id = firstTagId; id < firstTagId + numTagIds; ++id)
                tags[id] = tagsModel->createTag (id, "Tag " + juce::String (id), -1, 0, TagNode::standardTag, id);

            // The per-file tag lists, as the data load reads them.
            dataService->fileTags().loadFileTagMap();
            tagMapMegabytes = (double) tagsModel->fileTagMapBytes() / 1048576.0;

            model.createFreshState();
            service.open (file);

            // VEXA_SEARCH_BENCH_SQL measures the SQL path alone.
            if (juce::SystemStats::getEnvironmentVariable ("VEXA_SEARCH_BENCH_SQL", {}).isEmpty())
            {
                auto& index = dataService->getSearchIndex();
                service.useSearchIndex (index);

                const auto started = juce::Time::getMillisecondCounterHiRes();
                SQLite::Database probe (file.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
                for (;;)
                {
                    probe.exec ("BEGIN");
                    // Whole and taken in: with no message loop here, no turn takes it in.
                    const bool ready = index.catchUp (probe) != nullptr && index.isTakenIn();
                    probe.exec ("COMMIT");
                    if (ready)
                        break;
                    juce::Thread::sleep (5);
                }
                indexLoadMs = juce::Time::getMillisecondCounterHiRes() - started;

                // The first keystroke after the index is ready.
                const auto firstStarted = juce::Time::getMillisecondCounterHiRes();
                const auto firstCpuStarted = threadCpuMs();
                service.getMatchingSamples (0, true, false);
                firstKeyMs = juce::Time::getMillisecondCounterHiRes() - firstStarted;
                firstKeyCpuMs = threadCpuMs() - firstCpuStarted;
                indexMegabytes = (double) index.memoryBytes() / 1048576.0;
            }
        }

        ~Instance()
        {
            service.close();
            dataService->close();
        }

        double indexLoadMs = 0.0;
        double indexMegabytes = 0.0;
        double tagMapMegabytes = 0.0;
        double firstKeyMs = 0.0;
        double firstKeyCpuMs = 0.0;
        int writes = 0;

        void setCase (int which)
        {
            model.clearSearch();
            model.getSearchFilterState()->reset();
            auto& filter = *model.getSearchFilterState();

            switch (which)
            {
                case 0: break;
                case 1: model.toggleSearchTag (tags[firstTagId + 3], true); break;
                case 2: filter.searchMode = true;
                        for (int id : { 2, 3, 5 })
                            model.toggleSearchTag (tags[id], true);
                        break;
                case 3: model.setSearchText ("kick"); break;
                case 4: model.setSearchText ("bass");
                        model.toggleSearchTag (tags[4], true);
                        model.toggleSearchTag (tagsModel->getKeyTag (10), true);
                        model.logLoopState (2);
                        break;
                case 5: model.getLocationFilterState()->selectPack (packSourceId); break;
                case 6: filter.sortColumn = SearchQuery::sortByName; filter.sortAscending = false; break;
                case 7: filter.sortColumn = SearchQuery::sortByTypeAndTempo; break;
                case 8: filter.sortColumn = SearchQuery::sortByDateAdded; break;
                case 9: model.setSearchText ("k"); break;
                case 10: model.setSearchText ("ki"); break;
                case 11: break;
                default: break;
            }
        }
    };

    // One size at a time: the instance of another size, with the process-wide
    // writer it holds open on its own library, goes before the next is built.
    Instance& instanceOf (int numFiles)
    {
        static std::unique_ptr<Instance> instance;
        static int instanceFiles = 0;
        if (instance == nullptr || instanceFiles != numFiles)
        {
            instance.reset();
            instance = std::make_unique<Instance> (numFiles);
            instanceFiles = numFiles;
        }
        return *instance;
    }

    const char* const caseNames[] = { "Empty", "OneTag", "ThreeTagsMatchAll", "TextWord", "TextTagKeyLoop",
                                      "PackOnly", "SortByName", "SortByTempo", "SortByDate", "OneCharacter",
                                      "TwoCharacters", "AfterAWrite" };
    constexpr int afterAWrite = 11;

    // Everything one keystroke runs: the count, the page of 1000 with its
    // items and tags, the tags and the keys of the result.
    void keystroke (benchmark::State& state, int numFiles, int which)
    {
        if (numFiles >= 1000000 && benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
        {
            state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
            return;
        }

        auto& instance = instanceOf (numFiles);
        instance.setCase (which);

        for (auto _ : state)
        {
            // A sample setting edited through the writer just before the key.
            if (which == afterAWrite)
            {
                state.PauseTiming();
                const int fileId = 1 + (instance.writes * 7919) % numFiles;
                instance.dataService->sampleSettings().setTempo (fileId, 60.0 + (instance.writes++ % 100));
                state.ResumeTiming();
            }

            // Each key the search of a query not seen before, as a user's
            // next word is: no result kept from the last repetition.
            state.PauseTiming();
            instance.service.forgetRecentResults();
            state.ResumeTiming();
            instance.service.getMatchingSamples (0, true, false);
        }

        state.counters["files"] = instance.list.getTotalSize();
        state.counters["indexMB"] = instance.indexMegabytes;
        state.counters["loadMs"] = instance.indexLoadMs;
        state.counters["tagMapMB"] = instance.tagMapMegabytes;
        state.counters["firstKeyMs"] = instance.firstKeyMs;
        state.counters["firstKeyCpuMs"] = instance.firstKeyCpuMs;
        // Whole-process figures: run one size per process (a kept library,
        // generated by an earlier run) for them to be that size's alone.
        state.counters["rssMiB"] = residentMiB();
        state.counters["peakRssMiB"] = peakResidentMiB();
    }

    // The texts of the side-by-side table (bench/text-search-table): each
    // repetition counts the matches and reads the first 100 by name, as the
    // LIKE and trigram queries the script times beside it do.
    const char* const tableTexts[] = { "k", "ba", "pad", "kick", "vinyl", "rhodes", "120bpm", "lofi_dr", "kick_tom", "zzz" };

    void textQuery (benchmark::State& state, int numFiles, const char* text)
    {
        if (numFiles >= 1000000 && benchmark::GetBenchmarkFilter().find ("Million") == std::string::npos)
        {
            state.SkipWithError ("opt-in: run with --benchmark_filter=Million");
            return;
        }

        auto& instance = instanceOf (numFiles);
        instance.setCase (0);
        instance.model.getSearchFilterState()->sortColumn = SearchQuery::sortByName;
        instance.model.setSearchText (text);
        auto query = instance.model.buildSearchQuery (false);
        query.offset = 0;
        query.limit = 100;

        for (auto _ : state)
        {
            state.PauseTiming();
            instance.service.forgetRecentResults();
            state.ResumeTiming();
            benchmark::DoNotOptimize (instance.service.runQuery (query));
        }

        state.counters["files"] = instance.list.getTotalSize();
        state.counters["indexMB"] = instance.indexMegabytes;
    }

    double maxOf (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }

    struct Registration
    {
        Registration()
        {
            for (const auto& [size, label, repetitions] : { std::tuple<int, const char*, int> { 100000, "Search100k", 25 },
                                                            std::tuple<int, const char*, int> { 1000000, "SearchMillion", 25 } })
            {
                for (int which = 0; which < (int) std::size (caseNames); ++which)
                {
                    benchmark::RegisterBenchmark ((std::string (label) + "/" + caseNames[which]).c_str(),
                                                  [size = size, which] (benchmark::State& s) { keystroke (s, size, which); })
                        ->Unit (benchmark::kMillisecond)
                        ->Iterations (1)
                        ->Repetitions (repetitions)
                        ->ComputeStatistics ("max", maxOf)
                        ->ReportAggregatesOnly (true);
                }
            }

            for (const auto& [size, label] : { std::pair<int, const char*> { 100000, "SearchText100k" },
                                               std::pair<int, const char*> { 1000000, "SearchTextMillion" } })
            {
                for (const auto* text : tableTexts)
                {
                    benchmark::RegisterBenchmark ((std::string (label) + "/" + text).c_str(),
                                                  [size = size, text] (benchmark::State& s) { textQuery (s, size, text); })
                        ->Unit (benchmark::kMillisecond)
                        ->Iterations (1)
                        ->Repetitions (25)
                        ->ComputeStatistics ("min", [] (const std::vector<double>& v) { return *std::min_element (v.begin(), v.end()); })
                        ->ComputeStatistics ("max", maxOf)
                        ->ReportAggregatesOnly (true);
                }
            }
        }
    };

    const Registration registration;
}
