// What background analysis costs. Per file: the analyser (decode, content
// hash, peak, loop levels, name parsing) against bare decoding of the same
// files through the framework's readers in blocks of the same size, for WAV,
// FLAC and Ogg Vorbis, one-shots of 1 s and loops of 2 minutes (stereo,
// 44.1 kHz), in alternating pairs; the pauses between slices are not part of
// it. And the message thread's time per write tick of the results storage,
// over a library of 60,000 unanalysed files, each tick writing as many as fit
// in its budget: mean per tick and the longest, with the writer's connection
// as it is and with its log synced less often; and the same with a sample
// list whose window holds rows not shown yet taking the tick's results.

#include "BenchLibraries.h"
#include "ProcessFigures.h"
#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "indexing/AudioFileAnalyser.h"
#include "platform/MainLog.h"
#include "database/SearchRunner.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/TagsModel.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
    using namespace vexa;

    constexpr double sampleRate = 44100.0;
    constexpr int oneShotFiles = 20;
    constexpr int loopFiles = 2;
    const char* const formatNames[] = { "WAV", "FLAC", "Ogg" };
    const char* const kindNames[] = { "one-shot 1 s", "loop 2 min" };

    juce::File benchFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("analysis-bench");
    }

    std::unique_ptr<juce::AudioFormat> makeFormat (int format)
    {
        switch (format)
        {
            case 0: return std::make_unique<juce::WavAudioFormat>();
            case 1: return std::make_unique<juce::FlacAudioFormat>();
            default: return std::make_unique<juce::OggVorbisAudioFormat>();
        }
    }

    const char* extensionOf (int format)
    {
        return format == 0 ? ".wav" : (format == 1 ? ".flac" : ".ogg");
    }

    // Written once per run and shared by both sides of the comparison.
    const juce::Array<juce::File>& filesFor (int format, int kind)
    {
        static std::map<std::pair<int, int>, juce::Array<juce::File>> cache;
        auto& files = cache[{ format, kind }];

        if (! files.isEmpty())
            return files;

        const auto count = kind == 0 ? oneShotFiles : loopFiles;
        const auto frames = (int) (sampleRate * (kind == 0 ? 1.0 : 120.0));
        juce::AudioBuffer<float> signal (2, frames);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < frames; ++i)
                signal.setSample (c, i, (float) (0.5 * std::sin (0.031 * i + c) * (kind == 0 ? 1.0 - (double) i / frames : 1.0)));

        auto format0 = makeFormat (format);

        for (int n = 0; n < count; ++n)
        {
            const auto file = benchFolder().getChildFile (juce::String (formatNames[format]) + " " + kindNames[kind] + " "
                                                          + juce::String (n) + extensionOf (format));
            file.getParentDirectory().createDirectory();
            file.deleteFile();
            auto stream = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format0->createWriterFor (stream.get(), sampleRate, 2, format == 2 ? 16 : 24, {}, format == 2 ? 5 : 0));
            stream.release();
            writer->writeFromAudioSampleBuffer (signal, 0, frames);
            writer.reset();
            files.add (file);
        }

        return files;
    }

    void bareDecoding (const juce::Array<juce::File>& files, juce::AudioFormatManager& formats, juce::AudioBuffer<float>& block)
    {
        for (const auto& file : files)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += AudioFileAnalyser::blockFrames)
            {
                const auto count = (int) std::min ((juce::int64) AudioFileAnalyser::blockFrames, reader->lengthInSamples - pos);
                reader->read (block.getArrayOfWritePointers(), 2, pos, count);
            }

            benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        }
    }

    double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
    }

    // Arguments: format and kind. Each iteration is a pair, bare decoding and
    // the analyser over the same files, timed by the thread's CPU, the first
    // of the two taking turns; a slow stretch of the machine then weighs on
    // both terms of a pair alike (from one run to the next the same decode
    // differs by a third, within one by a few percent). "vs bare decoding" is
    // the median of the pairs' ratios, "bare_ms" and "analyser_ms" the
    // medians of each side's CPU time for all the files. One pair first, not
    // counted, warms the files' pages and the buffers. VEXA_BENCH_PAIRS=1
    // prints each pair.
    void DecodeCost (benchmark::State& state)
    {
        const auto format = (int) state.range (0), kind = (int) state.range (1);
        const auto& files = filesFor (format, kind);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::AudioBuffer<float> block (2, AudioFileAnalyser::blockFrames);
        AudioFileAnalyser analyser;

        const auto analyse = [&]
        {
            for (const auto& file : files)
            {
                AnalysisResult result;
                analyser.doAnalysis (file, result);
                benchmark::DoNotOptimize (result.hash);
            }
        };

        const auto cpuMsOf = [] (auto&& work)
        {
            const auto start = bench::threadCpuMs();
            work();
            return bench::threadCpuMs() - start;
        };

        bareDecoding (files, formats, block);
        analyse();

        std::vector<double> ratios, bareMs, analyserMs;

        for (auto _ : state)
        {
            const bool bareFirst = ratios.size() % 2 == 0;
            double bare = 0.0, analysed = 0.0;

            if (bareFirst)
                bare = cpuMsOf ([&] { bareDecoding (files, formats, block); });

            analysed = cpuMsOf (analyse);

            if (! bareFirst)
                bare = cpuMsOf ([&] { bareDecoding (files, formats, block); });

            ratios.push_back (analysed / bare);
            bareMs.push_back (bare);
            analyserMs.push_back (analysed);

            if (std::getenv ("VEXA_BENCH_PAIRS") != nullptr)
                std::fprintf (stderr, "%s %s pair %zu: bare %.2f ms, analyser %.2f ms, ratio %.3f\n", formatNames[format],
                              kindNames[kind], ratios.size(), bare, analysed, ratios.back());
        }

        state.SetLabel (std::string (formatNames[format]) + ", " + kindNames[kind]);
        state.counters["bare_ms"] = medianOf (bareMs);
        state.counters["analyser_ms"] = medianOf (analyserMs);
        state.counters["vs bare decoding"] = medianOf (ratios);
        state.counters["lowest pair"] = *std::min_element (ratios.begin(), ratios.end());
        state.counters["highest pair"] = *std::max_element (ratios.begin(), ratios.end());
    }

    void formatsAndKinds (benchmark::internal::Benchmark* b)
    {
        for (int format = 0; format < 3; ++format)
            for (int kind = 0; kind < 2; ++kind)
                b->Args ({ format, kind });
    }

    //==============================================================================
    // Hands the storage 100 finished results whenever it has written the last ones.
    class BenchResultSource : public AnalysisResultSource
    {
    public:
        std::vector<AnalysisResult> takeResults() override { return std::exchange (results, {}); }
        std::vector<AnalysisResult> takeOnDemandResults() override { return {}; }
        bool hasResults() override { return ! results.empty(); }
        bool hasOnDemandResults() override { return false; }

        std::vector<AnalysisResult> results;
    };

    // The held-rows ticks' library; the back-to-back ticks write more results
    // than that in 2,000 ticks, and get a larger one.
    constexpr int libraryFiles = 60000;
    constexpr int backToBackLibraryFiles = 150000;
    constexpr int librarySources = 20;

    // The ticks' times, by the clock and by the message thread's CPU.
    struct TickFigures
    {
        double longestMs = 0.0, totalMs = 0.0, longestCpuMs = 0.0, totalCpuMs = 0.0;
        int ticks = 0, ticksOver2Ms = 0, cpuTicksOver2Ms = 0;
        // The longest tick's faults and switches, and the most of each in any
        // tick: whether a long tick did more, or was only taken longer.
        bench::ThreadEvents longestEvents, mostEvents;
        long mostSwitches = 0;

        void add (double ms, double cpuMs, const bench::ThreadEvents& events)
        {
            if (cpuMs > longestCpuMs)
                longestEvents = events;

            mostEvents.minorFaults = std::max (mostEvents.minorFaults, events.minorFaults);
            mostEvents.majorFaults = std::max (mostEvents.majorFaults, events.majorFaults);
            mostSwitches = std::max (mostSwitches, events.switches());
            longestMs = std::max (longestMs, ms);
            ticksOver2Ms += ms > 2.0 ? 1 : 0;
            totalMs += ms;
            longestCpuMs = std::max (longestCpuMs, cpuMs);
            cpuTicksOver2Ms += cpuMs > 2.0 ? 1 : 0;
            totalCpuMs += cpuMs;
            ++ticks;
        }

        void report (benchmark::State& state) const
        {
            state.counters["mean_tick_ms"] = ticks > 0 ? totalMs / ticks : 0.0;
            state.counters["longest_tick_ms"] = longestMs;
            state.counters["ticks"] = ticks;
            state.counters["ticks_over_2ms"] = ticksOver2Ms;
            // The tick's own CPU time: a loaded machine's waits neither hide nor add to it.
            state.counters["mean_tick_cpu_ms"] = ticks > 0 ? totalCpuMs / ticks : 0.0;
            state.counters["longest_tick_cpu_ms"] = longestCpuMs;
            state.counters["cpu_ticks_over_2ms"] = cpuTicksOver2Ms;
            state.counters["longest_tick_minor_faults"] = (double) longestEvents.minorFaults;
            state.counters["longest_tick_major_faults"] = (double) longestEvents.majorFaults;
            state.counters["longest_tick_switches"] = (double) longestEvents.switches();
            state.counters["most_minor_faults_a_tick"] = (double) mostEvents.minorFaults;
            state.counters["most_major_faults_a_tick"] = (double) mostEvents.majorFaults;
            state.counters["most_switches_a_tick"] = (double) mostSwitches;
        }
    };

    // Each tick's start (the monotonic clock, s), CPU and clock time, written
    // at the end to the file VEXA_TICK_LOG names, if it does: bench/tick-stalls
    // lays a sampling profile over them.
    struct TickLog
    {
        explicit TickLog (const char* benchmarkName) : name (benchmarkName)
        {
            if (path != nullptr)
                lines.reserve (4096);
        }

        ~TickLog()
        {
            if (path == nullptr)
                return;

            if (auto* out = std::fopen (path, "a"))
            {
                for (const auto& [start, cpuMs, ms] : lines)
                    std::fprintf (out, "%s %.6f %.4f %.4f\n", name, start, cpuMs, ms);
                std::fclose (out);
            }
        }

        static double now()
        {
            timespec t {};
            clock_gettime (CLOCK_MONOTONIC, &t);
            return (double) t.tv_sec + (double) t.tv_nsec / 1.0e9;
        }

        void add (double start, double cpuMs, double ms)
        {
            if (path != nullptr)
                lines.emplace_back (start, cpuMs, ms);
        }

        const char* path = std::getenv ("VEXA_TICK_LOG");
        const char* name;
        std::vector<std::tuple<double, double, double>> lines;
    };

    // The database file in an empty folder of its own.
    juce::File freshDatabaseIn (const juce::String& name)
    {
        const auto folder = benchFolder().getChildFile (name);
        folder.deleteRecursively();
        folder.createDirectory();
        return folder.getChildFile ("vexa.db3");
    }

    // The write-tick benchmarks' library: fileCount unanalysed files.
    void writeUnanalysedLibrary (const juce::File& databaseFile, LibraryState& library, int fileCount = libraryFiles)
    {
        const auto folder = databaseFile.getParentDirectory();
        {
            SQLite::Database db (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Transaction transaction (db);

            bench::addLibraries (db, library, folder, librarySources, 0);

            SQLite::Statement file (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop) "
                                        "VALUES (?, '', 'Kicks', 1, 0, ?, ?, -1, 0)");
            SQLite::Statement tag (db, "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, "
                                       "loop, tag_hash) VALUES (?, 0, 'Kicks', ?, ?, -1, 0, 0)");

            for (int id = 1; id <= fileCount; ++id)
            {
                const auto source = 1 + (id - 1) % librarySources;
                const auto name = "file" + std::to_string (id) + ".wav";
                file.reset();
                file.bind (1, id);
                file.bind (2, source);
                file.bind (3, name);
                file.exec();
                tag.reset();
                tag.bind (1, id);
                tag.bind (2, name);
                tag.bind (3, source);
                tag.exec();
            }

            transaction.commit();
        }
    }

    AnalysisResult resultFor (int fileId)
    {
        AnalysisResult r;
        r.fileId = fileId;
        r.sourceId = 1 + (fileId - 1) % librarySources;
        r.length = 1000.0;
        r.tempo = 120.0;
        r.hash = (juce::uint64) fileId * 2654435761u;
        r.fileSize = 100000;
        r.dateAdded = 1700000000000;
        r.peakLevel = 0.5;
        return r;
    }

    void MessageThreadPerWriteTick (benchmark::State& state)
    {
        const auto databaseFile = freshDatabaseIn ("write-tick");

        juce::SharedResourcePointer<MainLog> log;
        juce::SharedResourcePointer<LocalDataService> writer;
        juce::SharedResourcePointer<LibraryState> library;
        writer->open (databaseFile, true);
        writeUnanalysedLibrary (databaseFile, *library, backToBackLibraryFiles);

        AnalysisDataService service { *writer, *library, *log };
        BenchResultSource source;
        service.open (databaseFile, true);
        service.setAnalyser (&source);
        service.updateAnalysisStatus();

        int nextId = 1;
        TickFigures figures;
        int resets = 0;
        // Reattached at each reset of the log: counted per attachment.
        int checkpoints = 0, checkpointsSeen = 0;
        TickLog tickLog { "back-to-back" };

        for (auto _ : state)
        {
            if (service.getNumPendingResults() == 0 && ! source.hasResults())
            {
                for (int i = 0; i < 100 && nextId <= backToBackLibraryFiles; ++i, ++nextId)
                    source.results.push_back (resultFor (nextId));

                if (nextId > backToBackLibraryFiles)
                {
                    state.SkipWithError ("library fully written");
                    break;
                }
            }

            // An oversized log is reset on another thread; the ticks meanwhile
            // write nothing and are not counted.
            if (service.isResettingJournal())
            {
                state.PauseTiming();
                while (service.isResettingJournal())
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                ++resets;
                checkpointsSeen = 0;
                state.ResumeTiming();
            }

            const auto eventsBefore = bench::threadEvents();
            const auto startS = TickLog::now();
            const auto start = juce::Time::getHighResolutionTicks();
            const auto cpuStart = bench::threadCpuMs();
            service.timerCallback();
            const auto cpuMs = bench::threadCpuMs() - cpuStart;
            const auto ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
            figures.add (ms, cpuMs, bench::threadEvents() - eventsBefore);
            tickLog.add (startS, cpuMs, ms);

            const auto seen = writer->writer().getBackgroundCheckpointCount();
            checkpoints += std::max (0, seen - checkpointsSeen);
            checkpointsSeen = seen;
        }

        service.stopTimer();
        service.setAnalyser (nullptr);
        service.close();
        writer->close();
        library->clear();

        figures.report (state);
        state.counters["log_resets"] = resets;
        state.counters["checkpoints"] = checkpoints;
        state.counters["written"] = nextId - 1 - (int) service.getNumPendingResults() - (int) source.results.size();
    }
    // Forwards each result to the sample list and times the list's work: it
    // runs on the message thread when the tick's notices are delivered.
    struct TimedListListener : AnalysisResultListener
    {
        explicit TimedListListener (SampleListModel& l) : list (l) {}

        void analysisResultReceived (const AnalysisResult& result) override
        {
            const auto start = juce::Time::getHighResolutionTicks();
            const auto cpuStart = bench::threadCpuMs();
            list.analysisResultReceived (result);
            cpuMs += bench::threadCpuMs() - cpuStart;
            ms += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
            ++received;
        }

        SampleListModel& list;
        double ms = 0.0, cpuMs = 0.0;
        int received = 0;
    };

    // The same ticks with an instance's sample list listening, its window of
    // 1,000 rows (sorted by name) held by id and none of them shown yet: each
    // tick writes results for files of that window, in no order the window
    // follows. A tick's time is its own and its results' delivery to the list.
    void MessageThreadPerWriteTickOverHeldRows (benchmark::State& state)
    {
        const auto databaseFile = freshDatabaseIn ("write-tick-held");

        juce::SharedResourcePointer<MainLog> log;
        juce::SharedResourcePointer<LocalDataService> writer;
        juce::SharedResourcePointer<LibraryState> library;
        juce::SharedResourcePointer<TagsModel> tags;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        writer->open (databaseFile, true);
        writeUnanalysedLibrary (databaseFile, *library);
        // Opened again, so that the search index loads the rows written beside it.
        writer->close();
        writer->open (databaseFile, true);
        library->setTotalFileCount (libraryFiles);

        SampleListModel list { *log, *library, *favourites };
        SearchRunner runner { list, *tags, *favourites, *library, *log };
        runner.open (databaseFile);
        runner.setIndex (&writer->getSearchIndex());

        SearchQuery byName;
        byName.sortColumn = SearchQuery::sortByName;
        std::vector<int> heldIds;
        juce::Random random (61);

        // A new search: the window's rows held again, none shown.
        const auto search = [&]
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;
            bool answered = false;

            while (! answered && juce::Time::getMillisecondCounter() < deadline)
            {
                list.clearCache();
                const SearchRunner::SearchScope scope (runner);
                answered = runner.runQuery (byName) && runner.lastAnsweredByIndex();

                if (! answered)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            }

            const auto loaded = list.getLoadedIds();
            heldIds.assign (loaded.begin(), loaded.end());

            for (int i = (int) heldIds.size() - 1; i > 0; --i)
                std::swap (heldIds[(size_t) i], heldIds[(size_t) random.nextInt (i + 1)]);

            return answered;
        };

        AnalysisDataService service { *writer, *library, *log };
        BenchResultSource source;
        TimedListListener listener { list };
        service.open (databaseFile, true);
        service.setAnalyser (&source);
        service.addListener (&listener);
        service.updateAnalysisStatus();

        if (! search())
            state.SkipWithError ("the index did not answer");

        TickFigures figures;
        TickLog tickLog { "held-window" };
        double longestListMs = 0.0;
        int searches = 1;
        const auto* held = writer->getSearchIndex().held();
        const auto describedBefore = held != nullptr ? held->rowsDescribed() : 0;

        for (auto _ : state)
        {
            if (service.getNumPendingResults() == 0 && ! source.hasResults())
            {
                if (heldIds.empty())
                {
                    state.PauseTiming();
                    search();
                    ++searches;
                    state.ResumeTiming();
                }

                for (int i = 0; i < 100 && ! heldIds.empty(); ++i)
                {
                    source.results.push_back (resultFor (heldIds.back()));
                    heldIds.pop_back();
                }
            }

            if (service.isResettingJournal())
            {
                state.PauseTiming();
                while (service.isResettingJournal())
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
                state.ResumeTiming();
            }

            const auto listMsBefore = listener.ms, listCpuBefore = listener.cpuMs;
            const auto eventsBefore = bench::threadEvents();
            const auto startS = TickLog::now();
            const auto start = juce::Time::getHighResolutionTicks();
            const auto cpuStart = bench::threadCpuMs();
            service.timerCallback();
            auto cpuMs = bench::threadCpuMs() - cpuStart;
            auto ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
            // The list's share runs later, in the loop: the log has the tick itself.
            tickLog.add (startS, cpuMs, ms);

            // The tick's notices, delivered as the message loop would.
            const auto tickEvents = bench::threadEvents() - eventsBefore;
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            state.ResumeTiming();
            const auto listMs = listener.ms - listMsBefore;
            ms += listMs;
            cpuMs += listener.cpuMs - listCpuBefore;

            longestListMs = std::max (longestListMs, listMs);
            figures.add (ms, cpuMs, tickEvents);
        }

        const auto* heldAfter = writer->getSearchIndex().held();
        const auto rowsRead = heldAfter == held && held != nullptr ? (double) (held->rowsDescribed() - describedBefore) : -1.0;

        service.removeListener (&listener);
        service.stopTimer();
        service.setAnalyser (nullptr);
        service.close();
        runner.close();
        writer->close();
        library->clear();

        figures.report (state);
        state.counters["longest_list_ms"] = longestListMs;
        state.counters["results_to_list"] = listener.received;
        state.counters["rows_read"] = rowsRead;
        state.counters["searches"] = searches;
    }

}

BENCHMARK (DecodeCost)->Apply (formatsAndKinds)->Iterations (15)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (MessageThreadPerWriteTick)->Iterations (2000)->Unit (benchmark::kMicrosecond)->UseRealTime();
BENCHMARK (MessageThreadPerWriteTickOverHeldRows)->Iterations (200)->Unit (benchmark::kMicrosecond)->UseRealTime();
