// What it costs an instance to become ready in a host: the processor is made,
// the host restores its saved state, the start-up thread opens the database
// (first instance of the process), and the data load fills the process-wide
// models and shows the first page of the restored search. The library is a
// generated one of 100,000 files in the data folder's database. Each
// iteration starts with no process-wide service alive, as a fresh process
// would (the file system's cache stays warm). Counters give the two halves.
// With argument 1 the database was not closed cleanly last time, so start-up
// reads it through with the integrity check.

#include "controller/AppActions.h"
#include "controller/SampleSelectionActions.h"
#include "database/DatabaseIntegrityCheck.h"
#include "database/LocalDataService.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/DataFolder.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"

#include "BenchEditorHost.h"
#include "ProcessFigures.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <chrono>

namespace
{
    using namespace vexa;

    constexpr int libraryFiles = 100000;
    constexpr int numSources = 20;

    const char* const words[] = { "Kick", "Snare", "Hat", "Clap", "Bass", "Sub", "Pad", "Lead", "Pluck", "Chord",
                                  "Stab", "Vox", "Riser", "Impact", "Perc", "Tom", "Piano", "Guitar", "Arp", "Drone" };
    const char* const folders[] = { "Drums/Kicks", "Drums/Snares", "Drums/Hats", "Bass/Loops", "Synths/Pads",
                                    "Synths/Leads", "Vocals/Chops", "FX/Risers" };

    // Marks this benchmark's library in EditorHost::installed(), which the
    // other benchmarks read to know what the data folder holds.
    constexpr int startupLibraryMark = 1;

    // The data folder's database with the dictionary's tags and the files,
    // written into a new file: another benchmark of this process may have
    // left its own library there, with its own sources.
    void generateLibrary (const juce::File& root)
    {
        // The process-wide service may still hold another benchmark's database open, so it is
        // closed before the files are deleted. A write-ahead log left from the old database must
        // not meet the new one.
        const auto file = getDatabaseFile();
        {
            juce::SharedResourcePointer<LocalDataService> writer;
            writer->close();
            for (const auto* suffix : { "", DatabaseIntegrityCheck::walSuffix, DatabaseIntegrityCheck::shmSuffix,
                                        DatabaseIntegrityCheck::closeRecordSuffix })
                juce::File (file.getFullPathName() + suffix).deleteFile();
            // The sources held in memory belong to the library just deleted, so they go before the
            // new one is opened.
            juce::SharedResourcePointer<LibraryState>()->clear();
            bench::EditorHost::installed() = startupLibraryMark;

            file.getParentDirectory().createDirectory();
            if (! writer->open (file, true))
                throw std::runtime_error ("can't create " + file.getFullPathName().toStdString());
            writer->tags().loadTags();   // the first load stores the dictionary's tags
            // Closed here, and the shared pointer released at the end of this block, so that the
            // plain connection below has the file to itself.
            writer->close();
        }

        // Opened without the create flag: the tables must already exist from the service's open
        // above, and a missing file throws here.
        SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        // No waiting for the disk on a commit. A power cut could damage the file, which matters
        // little for a library that can be generated again.
        db.exec ("PRAGMA synchronous=OFF");

        std::vector<int> tagIds;
        {
            SQLite::Statement query (db, "SELECT id FROM tags WHERE id >= 2");
            while (query.executeStep())
                tagIds.push_back (query.getColumn (0).getInt());
        }

        // Every file below draws at least one tag from this list, and an empty list has no valid
        // index to draw.
        if (tagIds.empty())
            throw std::runtime_error ("no dictionary tags");

        // A fixed seed gives the same sequence of draws in each run, so results can be compared
        // between runs.
        juce::Random random (20261217);
        // One transaction for all rows, as a commit for each insert would take far longer. An
        // exception before the commit rolls everything back.
        SQLite::Transaction transaction (db);
        SQLite::Statement insertSource (db, "INSERT INTO filesources VALUES (?, ?, ?, 1, ?, 0, 0, 0, NULL)");
        SQLite::Statement insertFolder (db, "INSERT INTO folders VALUES (NULL, ?, ?, '', ?, 0)");
        SQLite::Statement insertFile (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, "
                                          "folder_id, filesize, date_added) VALUES (?, ?, ?, 1, 0, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertTag (db, "INSERT INTO file_tags VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertMeta (db, "INSERT INTO sample_meta (id, tempo, key, length, loop, peak_level) VALUES (?, ?, ?, ?, ?, 0.9)");
        SQLite::Statement insertFavourite (db, "INSERT INTO favourites VALUES (?)");

        // Row id of each folder by source number and index into folders, 20 * 8 = 160 entries. All
        // are filled before the files are drawn, since operator[] would quietly give 0 for a
        // missing pair.
        std::map<std::pair<int, int>, int> folderIds;

        for (int s = 1; s <= numSources; ++s)
        {
            // Only a path for the rows: neither this folder nor any audio file is created on disk
            // here.
            const auto sourceRoot = root.getChildFile ("Library " + juce::String (s)).getFullPathName().toStdString();
            insertSource.reset();
            insertSource.bind (1, s);
            insertSource.bind (2, "Library " + std::to_string (s));
            insertSource.bind (3, sourceRoot);
            insertSource.bind (4, libraryFiles / numSources);
            insertSource.exec();

            insertFolder.reset();
            // A reset keeps the bound values. Without this, the root folder of source 2 would
            // still carry the parent id bound for the last subfolder of source 1; cleared, its
            // third parameter is NULL.
            insertFolder.clearBindings();
            insertFolder.bind (1, sourceRoot);
            insertFolder.bind (2, s);
            insertFolder.exec();
            // Read straight after the insert, because the next insert on this connection replaces
            // the value.
            const int rootId = (int) db.getLastInsertRowid();

            for (int f = 0; f < (int) std::size (folders); ++f)
            {
                insertFolder.reset();
                insertFolder.bind (1, sourceRoot + "/" + folders[f]);
                insertFolder.bind (2, s);
                insertFolder.bind (3, rootId);
                insertFolder.exec();
                folderIds[{ s, f }] = (int) db.getLastInsertRowid();
            }
        }

        for (int id = 1; id <= libraryFiles; ++id)
        {
            // Sources are numbered from 1, so the draw of 0 to 19 is shifted to 1 to 20, matching
            // the ids inserted above.
            const int source = 1 + random.nextInt (numSources);
            const int folder = random.nextInt ((int) std::size (folders));
            const bool loop = random.nextInt (3) == 0;
            // About a quarter of the files get key 0, the others an even spread over 1 to 36.
            const int key = random.nextInt (4) == 0 ? 0 : 1 + random.nextInt (36);
            const double length = 100.0 + random.nextInt (20000);
            // The id in the name keeps names distinct even when the same two words are drawn, as
            // in Kick_Bass_17.wav and Kick_Bass_18.wav.
            const auto name = std::string (words[random.nextInt ((int) std::size (words))]) + "_"
                              + words[random.nextInt ((int) std::size (words))] + "_" + std::to_string (id) + ".wav";
            const juce::int64 size = 20000 + random.nextInt (5000000);
            const juce::int64 added = 1600000000000 + (juce::int64) random.nextInt (1000000000);

            insertFile.reset();
            insertFile.bind (1, id);
            insertFile.bind (2, std::to_string (100000 + id));
            insertFile.bind (3, folders[folder]);
            insertFile.bind (4, source);
            insertFile.bind (5, name);
            insertFile.bind (6, length);
            insertFile.bind (7, loop ? 1 : 0);
            insertFile.bind (8, folderIds[{ source, folder }]);
            insertFile.bind (9, (int64_t) size);
            insertFile.bind (10, (int64_t) added);
            insertFile.exec();

            // One to three tags a file. The set drops a tag drawn twice and the loop draws again,
            // so it ends only if tagIds holds at least as many different ids as asked for.
            const int numTags = 1 + random.nextInt (3);
            std::set<int> tags;
            while ((int) tags.size() < numTags)
                tags.insert (tagIds[(size_t) random.nextInt ((int) tagIds.size())]);

            for (const int tagId : tags)
            {
                // Each tag row repeats the file's name, folder, length, size and date, so these
                // must be bound to the same values as in the files row.
                insertTag.reset();
                insertTag.bind (1, id);
                insertTag.bind (2, tagId);
                insertTag.bind (3, folders[folder]);
                insertTag.bind (4, name);
                insertTag.bind (5, source);
                insertTag.bind (6, length);
                insertTag.bind (7, loop ? 1 : 0);
                insertTag.bind (8, (int64_t) tagId);
                insertTag.bind (9, folderIds[{ source, folder }]);
                insertTag.bind (10, (int64_t) size);
                insertTag.bind (11, (int64_t) added);
                insertTag.exec();
            }

            insertMeta.reset();
            insertMeta.bind (1, id);
            // Loops get a whole tempo from 70 to 179; the other files, about two thirds, get 0.
            insertMeta.bind (2, loop ? 70.0 + random.nextInt (110) : 0.0);
            insertMeta.bind (3, key);
            insertMeta.bind (4, length);
            insertMeta.bind (5, loop ? 1 : 0);
            insertMeta.exec();

            // About one file in a hundred becomes a favourite, so some 1,000 of the 100,000.
            if (random.nextInt (100) == 0)
            {
                insertFavourite.reset();
                insertFavourite.bind (1, id);
                insertFavourite.exec();
            }
        }

        transaction.commit();
    }

    // Callers cast the controller back to AppActions and dereference it unchecked, so the factory
    // must go on making that type.
    std::unique_ptr<TonalithPluginProcessor> makeProcessor()
    {
        return std::make_unique<TonalithPluginProcessor> (
            [] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (nullptr); });
    }

    // Runs the message loop in steps of 1 ms, so that work posted to this thread can proceed while
    // waiting. The condition is tested first, so one that already holds returns at once; false
    // means that 30 seconds passed.
    bool runUntil (const std::function<bool()>& condition)
    {
        const auto end = juce::Time::getMillisecondCounter() + 30000;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        return true;
    }

    // The saved state of a user looking at a word, sorted by name backwards,
    // with a sample selected.
    juce::MemoryBlock makeSavedState()
    {
        auto processor = makeProcessor();
        auto& actions = *dynamic_cast<AppActions*> (processor->getController());
        runUntil ([&] { return ! actions.isStartingUp(); });
        // Loaded only after start-up has ended, as in the timed run, so that the search below has
        // data to work on.
        actions.loadData();

        auto& filter = *actions.getModel().getSearchFilterState();
        filter.searchText = "kick";
        filter.sortColumn = SearchQuery::sortByName;
        filter.sortAscending = false;
        actions.getSearchActions().rerunSearch();
        // Selected after the search has run again, so the row is counted in the filtered and
        // sorted list.
        actions.getSampleSelection().selectRow (5);

        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        return saved;
    }

    void BM_InstanceReadyWithRestoredSearch (benchmark::State& state)
    {
        // Written again when another benchmark put its own library in its place.
        static juce::MemoryBlock saved;
        // The static state outlives the call, so the library is written once and shared by both
        // arguments and all repetitions unless another benchmark replaces it.
        if (saved.isEmpty() || bench::EditorHost::installed() != startupLibraryMark)
        {
            // The library comes first: the saved state is made by a real session searching in it.
            generateLibrary (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("bench-library"));
            saved = makeSavedState();
        }

        double startupMs = 0.0, loadMs = 0.0, loadCpuMs = 0.0;

        // Argument 1: the last session ended without closing the database
        // (a crash, a host killed), so start-up reads it through to check it.
        const bool uncleanClose = state.range (0) != 0;

        for (auto _ : state)
        {
            // Deleted before the clock starts, and in each iteration, since closing the previous
            // instance can leave a new record.
            if (uncleanClose)
                DatabaseIntegrityCheck::getCloseRecord (getDatabaseFile()).deleteFile();

            using Clock = std::chrono::steady_clock;
            const auto start = Clock::now();

            auto processor = makeProcessor();
            // Restored before start-up is waited for, so that loadData below finds the search and
            // the selection to show.
            processor->setStateInformation (saved.getData(), (int) saved.getSize());
            auto& actions = *dynamic_cast<AppActions*> (processor->getController());

            if (! runUntil ([&] { return ! actions.isStartingUp(); }))
            {
                state.SkipWithError ("start-up did not finish");
                break;
            }

            const auto started = Clock::now();
            const auto cpuStarted = vexa::bench::threadCpuMs();
            actions.loadData();
            // Taken before the checks below, so that these are not part of the measured time.
            const auto ready = Clock::now();
            loadCpuMs += vexa::bench::threadCpuMs() - cpuStarted;

            auto& list = actions.getSampleList();
            const auto first = list.getItem (0);

            // An empty list would load quickly and give a flattering time, so an iteration counts
            // only if a first item and the selection are there.
            if (list.getTotalSize() == 0 || first == nullptr || first->getListId() < 0 || actions.getModel().getSelectedItem() == nullptr)
            {
                state.SkipWithError ("the restored search is not shown");
                break;
            }

            // The benchmark library takes seconds here: 80 ms of start-up and 20 ms of loading are
            // reported as 0.1. Closing the instance comes later and is left out.
            state.SetIterationTime (std::chrono::duration<double> (ready - start).count());
            startupMs += std::chrono::duration<double, std::milli> (started - start).count();
            loadMs += std::chrono::duration<double, std::milli> (ready - started).count();

            actions.stopAnalysis();
            processor.reset();   // with it every process-wide service
        }

        // The counters hold sums that the library divides by the iterations: 500 ms over 10
        // iterations is shown as 50.
        state.counters["startup_ms"] = benchmark::Counter (startupMs, benchmark::Counter::kAvgIterations);
        state.counters["loadData_ms"] = benchmark::Counter (loadMs, benchmark::Counter::kAvgIterations);
        state.counters["loadData_cpu_ms"] = benchmark::Counter (loadCpuMs, benchmark::Counter::kAvgIterations);
        state.counters["peakRssMiB"] = vexa::bench::peakResidentMiB();
    }
}

// Manual time makes the library report what SetIterationTime was given. Each repetition is printed
// as well as the aggregates of the three.
BENCHMARK (BM_InstanceReadyWithRestoredSearch)
    ->Arg (0)
    ->Arg (1)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond)
    ->Iterations (10)
    ->Repetitions (3)
    ->ReportAggregatesOnly (false);
