// What one keystroke in the search bar costs: the count, a page of 1000 files
// with their items and tags, the tags and the keys of the result, for a
// generated library of 100,000 files (and, opt-in, 1,000,000:
// --benchmark_filter=Million). Each repetition is one keystroke; the report
// gives median and max per case. No account is logged in, so store samples
// that are not downloaded are left out and every result is counted.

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

namespace
{
    using namespace vexa;

    constexpr int numTagIds = 300;
    constexpr int firstTagId = 2;
    constexpr int numLocalSources = 20;
    constexpr int numPacks = 5;
    constexpr int packSourceId = numLocalSources + 1;

    const char* const categories[] = { "Drums", "Bass", "Synths", "Vocals", "FX", "Keys", "Guitars", "Percussion" };
    const char* const subfolders[] = { "Kicks", "Snares", "Hats", "Loops", "One Shots", "Pads", "Leads", "Textures",
                                       "Fills", "Chords", "Stabs", "Risers" };
    const char* const words[] = { "Kick", "Snare", "Hat", "Clap", "Bass", "Sub", "Pad", "Lead", "Pluck", "Chord",
                                  "Stab", "Vox", "Chop", "Riser", "Impact", "Sweep", "Perc", "Shaker", "Tom", "Ride",
                                  "Crash", "Piano", "Rhodes", "Organ", "Guitar", "Strum", "Arp", "Seq", "Drone", "Atmos",
                                  "Dusty", "Dark", "Bright", "Warm", "Punchy", "Deep", "Gritty", "Clean", "Wet", "Dry",
                                  "Analog", "Digital", "Tape", "Vinyl", "Lofi", "Heavy", "Soft", "Hard", "Short", "Long" };
    const char* const keyNames[] = { "C", "Cm", "D", "Dm", "E", "Em", "F", "Fm", "G", "Gm", "A", "Am", "B", "Bm" };

    void generate (const juce::File& file, int numFiles)
    {
        {
            juce::SharedResourcePointer<LocalDataService> writer;
            writer->open (file, true);
            writer->close();
        }

        SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        db.exec ("PRAGMA synchronous=OFF");

        // Indices are dropped while the rows go in and made again afterwards.
        std::vector<std::pair<std::string, std::string>> indices;
        {
            SQLite::Statement query (db, "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
            while (query.executeStep())
                indices.emplace_back (query.getColumn (0).getString(), query.getColumn (1).getString());
        }
        for (const auto& [name, sql] : indices)
            db.exec ("DROP INDEX `" + name + "`");

        juce::Random random (20240601);
        SQLite::Transaction transaction (db);

        SQLite::Statement insertSource (db, "INSERT INTO filesources VALUES (?, ?, ?, ?, ?, 0, 0, 0, NULL)");
        SQLite::Statement insertFolder (db, "INSERT INTO folders VALUES (NULL, ?, ?, '', ?, 0)");
        SQLite::Statement insertFile (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, "
                                          "folder_id, selected_time, filesize, date_added) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertTag (db, "INSERT INTO file_tags VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertMeta (db, "INSERT INTO sample_meta (id, tempo, key, length, loop, peak_level) VALUES (?, ?, ?, ?, ?, 0.9)");
        SQLite::Statement insertFavourite (db, "INSERT INTO favourites VALUES (?)");

        const int numSources = numLocalSources + numPacks;
        std::map<std::pair<int, int>, int> folderIds;   // (source, folder index) -> id
        std::map<int, int> rootFolderIds;

        for (int s = 1; s <= numSources; ++s)
        {
            const auto root = "/home/user/Samples/Library " + std::to_string (s);
            insertSource.reset();
            insertSource.bind (1, s);
            insertSource.bind (2, "Library " + std::to_string (s));
            insertSource.bind (3, root);
            insertSource.bind (4, s >= packSourceId ? 0x181 : 1);
            insertSource.bind (5, numFiles / numSources);
            insertSource.exec();

            insertFolder.reset();
            insertFolder.clearBindings();
            insertFolder.bind (1, root);
            insertFolder.bind (2, s);
            insertFolder.exec();
            const int rootId = (int) db.getLastInsertRowid();
            rootFolderIds[s] = rootId;

            int index = 0;
            for (auto* category : categories)
            {
                insertFolder.reset();
                insertFolder.bind (1, root + "/" + category);
                insertFolder.bind (2, s);
                insertFolder.bind (3, rootId);
                insertFolder.exec();
                const int categoryId = (int) db.getLastInsertRowid();

                for (auto* sub : subfolders)
                {
                    insertFolder.reset();
                    insertFolder.bind (1, root + "/" + category + "/" + sub);
                    insertFolder.bind (2, s);
                    insertFolder.bind (3, categoryId);
                    insertFolder.exec();
                    folderIds[{ s, index++ }] = (int) db.getLastInsertRowid();
                }
            }
        }

        const int foldersPerSource = (int) (std::size (categories) * std::size (subfolders));

        for (int id = 1; id <= numFiles; ++id)
        {
            const int source = 1 + random.nextInt (numSources);
            const int folderIndex = random.nextInt (foldersPerSource);
            const int category = folderIndex / (int) std::size (subfolders);
            const auto path = std::string (categories[category]) + "/" + subfolders[folderIndex % (int) std::size (subfolders)];

            const bool loop = random.nextInt (3) == 0;
            const int key = random.nextInt (4) == 0 ? 0 : 1 + random.nextInt (36);
            const double tempo = loop ? 70.0 + random.nextInt (110) : 0.0;
            std::string name = "VX_" + std::string (words[random.nextInt ((int) std::size (words))]) + "_"
                             + words[random.nextInt ((int) std::size (words))] + "_" + std::to_string (1 + random.nextInt (99));
            if (key != 0) name += std::string ("_") + keyNames[key % (int) std::size (keyNames)];
            if (loop) name += "_" + std::to_string ((int) tempo) + "bpm";
            name += random.nextInt (5) == 0 ? ".aif" : ".wav";

            const bool analysed = random.nextInt (10) != 0;
            const auto hash = analysed ? std::to_string (random.nextInt (20) == 0 ? 1 + random.nextInt (1000) : 100000 + id) : std::string();
            const double length = analysed ? 100.0 + random.nextInt (20000) : -1.0;
            const int status = source >= packSourceId ? (random.nextInt (4) == 0 ? 5 : 6) : 1;
            const juce::int64 size = 20000 + random.nextInt (5000000);
            const juce::int64 added = 1600000000000 + (juce::int64) random.nextInt (1000000000);
            const int folderId = folderIds[{ source, folderIndex }];

            insertFile.reset();
            insertFile.clearBindings();
            insertFile.bind (1, id);
            insertFile.bind (2, hash);
            insertFile.bind (3, path);
            insertFile.bind (4, status);
            insertFile.bind (5, source);
            insertFile.bind (6, name);
            insertFile.bind (7, length);
            insertFile.bind (8, loop ? 1 : 0);
            insertFile.bind (9, folderId);
            if (random.nextInt (500) == 0)
                insertFile.bind (10, (int64_t) (1700000000000 + id));
            insertFile.bind (11, (int64_t) size);
            insertFile.bind (12, (int64_t) added);
            insertFile.exec();

            // 1 to 4 tags, the common ones far more often than the rare ones.
            std::set<int> tags;
            const int numTags = 1 + random.nextInt (4);
            while ((int) tags.size() < numTags)
            {
                const double r = random.nextDouble();
                tags.insert (firstTagId + (int) (r * r * numTagIds));
            }

            for (auto tag : tags)
            {
                insertTag.reset();
                insertTag.bind (1, id);
                insertTag.bind (2, tag);
                insertTag.bind (3, path);
                insertTag.bind (4, name);
                insertTag.bind (5, source);
                insertTag.bind (6, length);
                insertTag.bind (7, loop ? 1 : 0);
                insertTag.bind (8, (int64_t) tag);
                insertTag.bind (9, folderId);
                insertTag.bind (10, (int64_t) size);
                insertTag.bind (11, (int64_t) added);
                insertTag.exec();
            }

            if (analysed)
            {
                insertMeta.reset();
                insertMeta.bind (1, id);
                insertMeta.bind (2, tempo);
                insertMeta.bind (3, key);
                insertMeta.bind (4, length);
                insertMeta.bind (5, loop ? 1 : 0);
                insertMeta.exec();
            }

            if (random.nextInt (100) == 0)
            {
                insertFavourite.reset();
                insertFavourite.bind (1, id);
                insertFavourite.exec();
            }
        }

        transaction.commit();

        for (const auto& [name, sql] : indices)
            db.exec (sql);
    }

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
            const auto keptIn = juce::SystemStats::getEnvironmentVariable ("VEXA_SEARCH_BENCH_DIR", {});
            const auto folder = keptIn.isNotEmpty() ? juce::File (keptIn) : juce::File::getSpecialLocation (juce::File::tempDirectory);
            const auto file = folder.getChildFile ("search-bench-" + juce::String (numFiles) + ".db3");

            if (keptIn.isEmpty() || ! file.existsAsFile())
            {
                folder.createDirectory();
                file.deleteFile();
                generate (file, numFiles);
            }

            dataService->open (file, false);
            dataService->sources().getAllFileSources();
            libraryState->setTotalFileCount (numFiles);

            for (int id = firstTagId; id < firstTagId + numTagIds; ++id)
                tags[id] = tagsModel->createTag (id, "Tag " + juce::String (id), -1, 0, TagNode::standardTag, id);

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
                    const bool ready = index.catchUp (probe) != nullptr;
                    probe.exec ("COMMIT");
                    if (ready)
                        break;
                    juce::Thread::sleep (5);
                }
                indexLoadMs = juce::Time::getMillisecondCounterHiRes() - started;
                indexMegabytes = (double) index.memoryBytes() / 1048576.0;
            }
        }

        double indexLoadMs = 0.0;
        double indexMegabytes = 0.0;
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

    Instance& instanceOf (int numFiles)
    {
        static std::map<int, std::unique_ptr<Instance>> instances;
        auto& instance = instances[numFiles];
        if (instance == nullptr)
            instance = std::make_unique<Instance> (numFiles);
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

            instance.service.getMatchingSamples (0, true, false);
        }

        state.counters["files"] = instance.list.getTotalSize();
        state.counters["indexMB"] = instance.indexMegabytes;
        state.counters["loadMs"] = instance.indexLoadMs;
    }

    double maxOf (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()); }

    struct Registration
    {
        Registration()
        {
            for (const auto& [size, label, repetitions] : { std::tuple<int, const char*, int> { 100000, "Search100k", 25 },
                                                            std::tuple<int, const char*, int> { 1000000, "SearchMillion", 10 } })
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
        }
    };

    const Registration registration;
}
