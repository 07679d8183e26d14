/*
 * Measures two library jobs on generated folders of WAV files: a scan into a fresh database, set
 * against a plain insert of the same rows, and a refresh that should find nothing to do. A tree is
 * written to the temporary folder first, and a database is then opened together with the in-memory
 * library and tag state the jobs work on. For the scan, a first run supplies the reference rows,
 * which are read into memory, inserted bare into one database and compared with what a later scan
 * stores in another. The in-memory state is shared across the process, so only one opened library
 * may exist at a time. The jobs are run by direct calls, which is why figures of the calling
 * thread can describe them.
 */
#include "ProcessFigures.h"
#include "database/LocalDataService.h"
#include "indexing/LibraryJobServices.h"
#include "indexing/RefreshLibraryJob.h"
#include "indexing/ScanAndTagJob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include <sys/resource.h>

namespace
{
    // One small real WAV file, written once and copied byte for byte.
    juce::MemoryBlock wavBytes()
    {
        juce::MemoryBlock block;
        {
            // The writer owns this stream, hence the bare new. Both are destroyed at the end of
            // the inner block, which completes the WAV header and trims the memory to the written
            // length; returning the bytes from inside that block would copy an unfinished file.
            auto* stream = new juce::MemoryOutputStream (block, false);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
            // 64 silent mono samples of 16 bits make 128 bytes of audio, so reading and copying a
            // file stays cheap next to the work done per file.
            juce::AudioBuffer<float> buffer (1, 64);
            buffer.clear();
            writer->writeFromAudioSampleBuffer (buffer, 0, 64);
        }
        return block;
    }

    // Packs of nested folders with sample-like names: packs x folders x files.
    juce::File makeTree (const juce::String& name, int packs, int foldersPerPack, int filesPerFolder)
    {
        static const char* const words[] { "Kick", "Snare", "Hat", "Clap", "Bass", "Pad", "Lead", "FX", "Perc", "Vox" };
        const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
        // Files left by an interrupted run would be scanned too and upset the exact file counts
        // the benchmarks check.
        root.deleteRecursively();
        const auto bytes = wavBytes();

        for (int p = 0; p < packs; ++p)
            for (int f = 0; f < foldersPerPack; ++f)
            {
                // With p = 0, f = 3 and i = 4 the file is "Pack 0 Deep House/Clap Loops
                // 3/Wet/DH_FX_4_120bpm Fmaj.wav". The words repeat after ten, so the trailing
                // numbers are what keeps folders and files distinct: folders 3 and 13 are both
                // "Clap Loops".
                const auto folder = root.getChildFile ("Pack " + juce::String (p) + " Deep House").getChildFile (juce::String (words[f % 10]) + " Loops " + juce::String (f))
                                        .getChildFile ("Wet");
                // Creates the missing parent folders as well.
                folder.createDirectory();

                for (int i = 0; i < filesPerFolder; ++i)
                    folder.getChildFile ("DH_" + juce::String (words[(f + i) % 10]) + "_" + juce::String (i) + "_120bpm Fmaj.wav")
                        .replaceWithData (bytes.getData(), bytes.getSize());
            }

        return root;
    }

    // One database file with the state the jobs need. The shared members are the same objects in
    // every instance, and both construction and destruction clear the library, so a second
    // instance would empty the first one's state while it is in use.
    struct Library
    {
        explicit Library (const juce::File& databaseFile)
        {
            // Another holder of the shared objects may have kept them alive with old contents, so
            // they are emptied before this database's tags are loaded.
            library->clear();
            tags->resetTree();
            tags->clearFileTagMap();
            // SQLite creates a missing database file, but not the folder it lies in.
            databaseFile.getParentDirectory().createDirectory();
            data.open (databaseFile, true);
            data.tags().loadTags();
        }

        ~Library() { library->clear(); }

        juce::SharedResourcePointer<vexa::LibraryState> library;
        juce::SharedResourcePointer<vexa::TagsModel> tags;
        juce::SharedResourcePointer<vexa::MainLog> log;
        vexa::LocalDataService data;
        // Built from the members above, so it has to stay declared after them: members are
        // initialised in the order of declaration.
        vexa::LibraryJobServices services { data, *library, *tags, *log };
    };

    // The rows a scan leaves in the tables it fills, read back to be
    // inserted bare: the reference the scan is measured against.
    struct TableRows
    {
        std::string table;
        int columns = 0;
        // All rows end to end: column c of row r is at r * columns + c. The empty alternative
        // stands for NULL.
        std::vector<std::variant<std::monostate, long long, double, std::string>> values;
    };

    // Rows are read, compared and inserted in this order of tables.
    const char* const scannedTables[] = { "filesources", "folders", "files", "file_tags" };

    std::vector<TableRows> readScannedRows (vexa::LocalDataService& data)
    {
        std::vector<TableRows> tables;

        data.withWriter ([&] (vexa::LocalDataService::WriterAccess& writer)
        {
            for (const auto* name : scannedTables)
            {
                TableRows rows { name, 0, {} };
                // A table name cannot be a bound parameter, so it is joined into the text; the
                // names come only from the list above. The star yields the columns in the table's
                // own order, which the bare insert relies on, as it names no columns.
                SQLite::Statement select (writer.database(), std::string ("SELECT * FROM ") + name);
                rows.columns = select.getColumnCount();

                while (select.executeStep())
                    for (int c = 0; c < rows.columns; ++c)
                    {
                        const auto column = select.getColumn (c);

                        // SQLite types belong to values, not columns, so the type is looked up
                        // anew for each value. Whatever is neither NULL, integer nor float is kept
                        // as a string.
                        if (column.isNull())
                            rows.values.emplace_back (std::monostate {});
                        else if (column.isInteger())
                            rows.values.emplace_back ((long long) column.getInt64());
                        else if (column.isFloat())
                            rows.values.emplace_back (column.getDouble());
                        else
                            rows.values.emplace_back (column.getString());
                    }

                tables.push_back (std::move (rows));
            }
        });

        return tables;
    }

    // The same rows into a fresh database of the same schema, on the writer's
    // connection (the same settings), one prepared statement per table and
    // one transaction: what storing them costs at the least. Milliseconds of
    // the thread's CPU time, as for the scan, which a loaded machine neither
    // hides nor inflates.
    struct Taken
    {
        // The ratios use the CPU and wall times; the kernel time is only printed with the pairs.
        double cpuMs = 0.0, wallMs = 0.0, systemMs = 0.0;
    };

    // The calling thread's CPU time in the kernel: reads and writes of pages
    // and the file walk.
    double threadSystemMs()
    {
        rusage usage {};
        // A Linux extension that counts the calling thread alone.
        getrusage (RUSAGE_THREAD, &usage);
        return (double) usage.ru_stime.tv_sec * 1000.0 + (double) usage.ru_stime.tv_usec / 1000.0;
    }

    Taken bareInsertMs (vexa::LocalDataService& data, const std::vector<TableRows>& tables)
    {
        return data.withWriter ([&] (vexa::LocalDataService::WriterAccess& writer)
        {
            // The clocks start inside the callback, so getting hold of the writer is not counted,
            // while preparing the statements and committing are.
            const auto start = vexa::bench::threadCpuMs();
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            const auto systemStart = threadSystemMs();
            SQLite::Transaction transaction (writer.database());

            for (const auto& rows : tables)
            {
                // Three columns give "INSERT INTO files VALUES (?, ?, ?)", the bracket being
                // closed when the statement is prepared. Without column names, the target table
                // must have as many columns as the one read.
                std::string sql = "INSERT INTO " + rows.table + " VALUES (";

                for (int c = 0; c < rows.columns; ++c)
                    sql += c == 0 ? "?" : ", ?";

                SQLite::Statement insert (writer.database(), sql + ")");

                // Steps a whole row at a time: 12 values in 3 columns start rows at 0, 3, 6 and 9.
                // An empty table inserts nothing.
                for (size_t at = 0; at < rows.values.size(); at += (size_t) rows.columns)
                {
                    // SQLite refuses new bindings on a statement that has run and was not reset.
                    // Old bindings survive the reset, but every parameter is bound again below.
                    insert.reset();

                    for (int c = 0; c < rows.columns; ++c)
                    {
                        // Columns count from 0 here, SQLite's parameters from 1. Text is bound
                        // without a copy, which holds because the rows outlive the insert; the
                        // last case binds NULL.
                        const auto& value = rows.values[at + (size_t) c];

                        if (const auto* i = std::get_if<long long> (&value))
                            insert.bind (c + 1, (int64_t) *i);
                        else if (const auto* d = std::get_if<double> (&value))
                            insert.bind (c + 1, *d);
                        else if (const auto* t = std::get_if<std::string> (&value))
                            insert.bindNoCopy (c + 1, *t);
                        else
                            insert.bind (c + 1);
                    }

                    insert.exec();
                }
            }

            // Part of the measured time, since writing the transaction out belongs to the cost of
            // storing. If an insert throws before this, the transaction rolls back.
            transaction.commit();
            return Taken { vexa::bench::threadCpuMs() - start, juce::Time::getMillisecondCounterHiRes() - wallStart,
                           threadSystemMs() - systemStart };
        });
    }

    double median (std::vector<double> values)
    {
        // Sorts its own copy, so the caller's list keeps the order of the pairs. 3, 1, 2 gives 2;
        // 1, 2, 4, 9 gives 3; an empty list gives 0.
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
    }

    // Scans a generated tree of 20,000 audio files into a fresh database and
    // compares it with a bare insert of the rows it stored. The two run in
    // pairs, insert then scan, each into a fresh database on the writer's
    // connection, so that a slow minute of the machine weighs on both terms
    // of a pair alike: "pair N" is each pair's CPU ratio, "vs bare insert"
    // their median ("wall vs bare insert" the same by the clock). A first
    // scan, not counted, gives the rows and warms the tree's pages; every
    // counted scan must store exactly those rows. VEXA_BENCH_PAIRS=1 prints
    // each pair's times.
    void scanAndTag (benchmark::State& state)
    {
        // Must equal the product of the tree's dimensions below: 20 packs x 10 folders x 100
        // files.
        constexpr int fileCount = 20000;
        const auto root = makeTree ("scan-bench", 20, 10, 100);
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("scan-bench-db");
        folder.deleteRecursively();
        int run = 0;

        // Times the job from construction to the end of its run and fills in the times even if it
        // fails. True only for a complete scan with the expected file count; the source is looked
        // at only once the result is known to be complete.
        auto scanInto = [&] (Library& library, Taken& taken)
        {
            const auto start = vexa::bench::threadCpuMs();
            const auto wallStart = juce::Time::getMillisecondCounterHiRes();
            const auto systemStart = threadSystemMs();
            vexa::ScanAndTagJob job (library.services, nullptr, {});
            job.setFolder (root);
            job.run();
            taken = { vexa::bench::threadCpuMs() - start, juce::Time::getMillisecondCounterHiRes() - wallStart, threadSystemMs() - systemStart };
            return job.getResult().complete && job.getResult().source->getFileCount() == fileCount;
        };

        std::vector<TableRows> rows;
        {
            // Closed at the end of this block, before the next library is opened; the rows are
            // copies and outlive it.
            Library first (folder.getChildFile ("first.db3"));
            Taken ignored;

            if (! scanInto (first, ignored))
                state.SkipWithError ("the scan did not store every file");

            rows = readScannedRows (first.data);
        }

        std::vector<double> ratios, wallRatios, scanMs, bareMs;

        for (auto _ : state)
        {
            // The framework's clock covers only the scan. The insert, opening the databases and
            // the comparison run while it is paused, and the pair's ratio comes from the
            // separately taken times.
            state.PauseTiming();
            Taken bareTaken, scanTaken;
            {
                Library bare (folder.getChildFile ("bare" + juce::String (run) + ".db3"));
                bareTaken = bareInsertMs (bare.data, rows);
            }

            // The number goes up only here, so the two databases of a pair share it: bare0 and
            // scan0, then bare1 and scan1.
            auto library = std::make_unique<Library> (folder.getChildFile ("scan" + juce::String (run++) + ".db3"));
            state.ResumeTiming();

            const auto stored = scanInto (*library, scanTaken);

            state.PauseTiming();
            // The table counts are compared first because the element-wise comparison assumes
            // lists of equal length. Values must match in type, content and order.
            if (! stored)
                state.SkipWithError ("the scan did not store every file");
            else if (const auto again = readScannedRows (library->data);
                     again.size() != rows.size()
                     || ! std::equal (again.begin(), again.end(), rows.begin(), [] (const TableRows& a, const TableRows& b)
                                      { return a.table == b.table && a.columns == b.columns && a.values == b.values; }))
                state.SkipWithError ("a scan stored other rows than the first");

            // Closed while the clock is paused; left to the end of the loop body, the closing
            // would count as scan time.
            library.reset();
            // A scan of 300 ms against an insert of 200 ms gives 1.5. The ratio is stored before
            // the counter is named, so the pairs count from 1.
            ratios.push_back (scanTaken.cpuMs / bareTaken.cpuMs);
            wallRatios.push_back (scanTaken.wallMs / bareTaken.wallMs);
            scanMs.push_back (scanTaken.cpuMs);
            bareMs.push_back (bareTaken.cpuMs);
            state.counters["pair " + std::to_string (ratios.size())] = ratios.back();

            if (std::getenv ("VEXA_BENCH_PAIRS") != nullptr)
                std::fprintf (stderr, "pair %zu: bare insert %.1f ms (kernel %.1f, wall %.1f), scan %.1f ms (kernel %.1f, wall %.1f), ratio %.3f\n",
                              ratios.size(), bareTaken.cpuMs, bareTaken.systemMs, bareTaken.wallMs, scanTaken.cpuMs, scanTaken.systemMs,
                              scanTaken.wallMs, ratios.back());
            // The framework expects its clock to be running when the loop asks for the next
            // iteration.
            state.ResumeTiming();
        }

        state.SetItemsProcessed (state.iterations() * fileCount);
        state.counters["scan_ms"] = median (scanMs);
        state.counters["bare_insert_ms"] = median (bareMs);
        state.counters["vs bare insert"] = median (ratios);
        state.counters["wall vs bare insert"] = median (wallRatios);
        folder.deleteRecursively();
        root.deleteRecursively();
    }

    // Refreshes a scanned, unchanged library of 100,000 files.
    void refreshUnchanged (benchmark::State& state)
    {
        // 50 packs x 20 folders x 100 files make the 100,000 that the check and the item count
        // below repeat.
        const auto root = makeTree ("refresh-bench", 50, 20, 100);
        Library library (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("refresh-bench-db/vexa.db3"));

        {
            vexa::ScanAndTagJob scan (library.services, nullptr, {});
            scan.setFolder (root);
            scan.run();

            // A scan that yields no source is caught before its file count is read.
            if (scan.getResult().source == nullptr || scan.getResult().source->getFileCount() != 100000)
                state.SkipWithError ("the library was not scanned whole");
        }

        for (auto _ : state)
        {
            vexa::RefreshLibraryJob job (library.services, nullptr);
            job.run();

            // A refresh that finds changes does other work than the one to be timed, so it is
            // reported as an error.
            if (job.changed)
                state.SkipWithError ("an unchanged library was found changed");
        }

        state.SetItemsProcessed (state.iterations() * 100000);
        root.deleteRecursively();
    }
}

// The fixed count gives seven pairs, an odd number, so the median is the ratio of a real pair, the
// fourth in sorted order, and not a mean of two.
BENCHMARK (scanAndTag)->Unit (benchmark::kMillisecond)->Iterations (7);
BENCHMARK (refreshUnchanged)->Unit (benchmark::kMillisecond)->Iterations (5);
