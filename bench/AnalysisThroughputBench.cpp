// Background analysis from start to the last result written, over a library
// shaped like a real one: 480 short files in four libraries, WAV, FLAC and Ogg
// Vorbis, mono and stereo, 44.1 and 48 kHz, mostly one-shots of 0.1 to 1.5 s
// and some loops of 2 to 4 s, with names that carry tempos and keys. The real
// analysis thread, worker and data service; the message loop runs the write
// ticks. Reported: files per second (wall clock), the analysis thread's CPU
// time per file, the message thread's time per write tick (the timer's and
// the change message's), by its own CPU time and by the clock, and the
// background checkpoints of the log meanwhile.

#include "BenchLibraries.h"
#include "ProcessFigures.h"
#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "indexing/AnalysisWorker.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"

#include <benchmark/benchmark.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <chrono>
#include <cmath>

namespace
{
    using namespace vexa;

    // fileCount should stay a multiple of libraryCount: files are dealt out round robin, and the
    // rows for each library are declared with fileCount / libraryCount, here 480 / 4 = 120.
    constexpr int libraryCount = 4;
    constexpr int fileCount = 480;

    // Root of both the audio (Library1 to Library4 below it) and the database file, so the
    // generator and the benchmark have to use the same folder.
    juce::File throughputFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("analysis-throughput-bench");
    }

    // What the database rows need to know of a file on disk: folder is relative to its library's
    // folder and is stored unchanged as the row's path. Its position in the generated list plus
    // one becomes the file id.
    struct GeneratedFile
    {
        int source = 1;
        juce::String folder, name;
    };

    std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& name)
    {
        if (name.endsWith (".flac"))
            return std::make_unique<juce::FlacAudioFormat>();

        if (name.endsWith (".ogg"))
            return std::make_unique<juce::OggVorbisAudioFormat>();

        return std::make_unique<juce::WavAudioFormat>();
    }

    // Every random draw here comes from the generator that also shapes the library, one per sample
    // for the noise alone. Changing the frame count or adding a draw therefore changes all files
    // generated afterwards.
    void writeAudio (const juce::File& file, double rate, int channels, int frames, bool loop, juce::Random& random)
    {
        juce::AudioBuffer<float> signal (channels, frames);
        const auto pitch = 40.0 + random.nextDouble() * 400.0;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i)
            {
                // Loops swell twice a second between 0.2 and 1.0. One-shots decay from 1.0 to
                // about 0.0025 (e to the -6) whatever their length. With tone and noise at most
                // 0.7 together, the signal stays clear of full scale.
                const auto envelope = loop ? 0.6 + 0.4 * std::sin (juce::MathConstants<double>::twoPi * 2.0 * i / rate)
                                           : std::exp (-6.0 * i / frames);
                // The channel number shifts the phase by a radian, and the noise is drawn per
                // channel, so the two sides of a stereo file differ.
                const auto tone = std::sin (juce::MathConstants<double>::twoPi * pitch * i / rate + c);
                const auto noise = random.nextFloat() * 2.0f - 1.0f;
                signal.setSample (c, i, (float) (envelope * (0.5 * tone + 0.2 * noise)));
            }

        file.getParentDirectory().createDirectory();
        // A JUCE output stream on an existing file starts at its end, so a file left by an earlier
        // run has to go first or the new audio would be appended to it.
        file.deleteFile();
        auto format = formatFor (file.getFileName());
        auto stream = file.createOutputStream();
        const auto ogg = file.getFileName().endsWith (".ogg");
        const auto bits = ogg ? 16 : (random.nextBool() ? 16 : 24);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, ogg ? 5 : 0));
        // The writer owns the stream from here and deletes it; without the release both would. The
        // writer's own destruction on return finishes the file, so it is complete before anyone
        // reads it.
        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, frames);
    }

    // Written once per run, the same every run (a fixed seed).
    const std::vector<GeneratedFile>& generatedLibrary()
    {
        // Repetitions call the benchmark again in the same process; the static list lets them
        // reuse the audio instead of encoding it again.
        static std::vector<GeneratedFile> files;

        if (! files.empty())
            return files;

        juce::Random random (61);
        const char* const kinds[] = { "Kick", "Snare", "Hat Closed", "Clap", "Perc", "Tom", "Bass", "Stab", "FX" };
        const char* const keys[] = { "Am", "C", "F#m", "Gmaj", "Dmin", "Bb" };
        // WAV is listed twice, so a draw from the four gives it about half the files, and FLAC and
        // Ogg a quarter each.
        const char* const extensions[] = { ".wav", ".wav", ".flac", ".ogg" };

        for (int n = 0; n < fileCount; ++n)
        {
            GeneratedFile f;
            f.source = 1 + n % libraryCount;
            const auto loop = random.nextInt (10) < 3;
            const auto rate = random.nextInt (10) < 7 ? 44100.0 : 48000.0;
            const auto channels = random.nextInt (10) < 7 ? 2 : 1;
            const auto extension = extensions[random.nextInt (4)];
            const auto seconds = loop ? 2.0 + 2.0 * random.nextDouble() : 0.1 + 1.4 * random.nextDouble();

            if (loop)
            {
                // Tempos run from 80 to 165 in steps of 5: the highest draw is 17, and 80 + 5 * 17
                // = 165.
                const auto tempo = 80 + 5 * random.nextInt (18);
                f.folder = "Loops/" + juce::String (tempo);
                f.name = "Loop_" + juce::String (tempo) + "bpm_" + keys[random.nextInt (6)] + "_" + juce::String (n) + extension;
            }
            else
            {
                const auto kind = kinds[random.nextInt (9)];
                f.folder = "One Shots/" + juce::String (kind);
                // Gives names such as "Kick_007.wav"; kinds starting with B or S (Bass, Snare,
                // Stab) also carry a key, as in "Bass 012 Am.flac". The number n keeps names apart
                // within a folder.
                f.name = juce::String (kind) + (random.nextBool() ? " " : "_") + juce::String (n).paddedLeft ('0', 3)
                         + (kind[0] == 'B' || kind[0] == 'S' ? juce::String (" ") + keys[random.nextInt (6)] : juce::String())
                         + extension;
            }

            writeAudio (throughputFolder().getChildFile ("Library" + juce::String (f.source)).getChildFile (f.folder)
                            .getChildFile (f.name),
                        rate, channels, (int) (seconds * rate), loop, random);
            files.push_back (f);
        }

        return files;
    }

    // The data service with its message-thread work timed.
    class TimedAnalysisDataService : public AnalysisDataService
    {
    public:
        using AnalysisDataService::AnalysisDataService;

        // Both overrides pass through timed(), so a counted tick is either a timer callback or a
        // change message from the worker.
        void timerCallback() override { timed ([this] { AnalysisDataService::timerCallback(); }); }
        void changeListenerCallback (juce::ChangeBroadcaster* b) override
        {
            timed ([this, b] { AnalysisDataService::changeListenerCallback (b); });
        }

        // Plain fields suffice because JUCE delivers both callbacks on the message thread. Each
        // iteration makes a new service, so they start from zero.
        double longestCpuMs = 0.0, longestMs = 0.0, totalCpuMs = 0.0;
        int ticks = 0, cpuTicksOver2Ms = 0, wallTicksOver2Ms = 0;

    private:
        // Measures the same work twice: a tick that computes for 1.5 ms but is held up until 4 ms
        // have passed counts as over 2 ms by the clock and not by CPU.
        template <typename Work>
        void timed (Work&& work)
        {
            const auto start = juce::Time::getHighResolutionTicks();
            const auto cpuStart = bench::threadCpuMs();
            work();
            const auto cpuMs = bench::threadCpuMs() - cpuStart;
            const auto ms = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
            longestCpuMs = std::max (longestCpuMs, cpuMs);
            longestMs = std::max (longestMs, ms);
            totalCpuMs += cpuMs;
            cpuTicksOver2Ms += cpuMs > 2.0 ? 1 : 0;
            wallTicksOver2Ms += ms > 2.0 ? 1 : 0;
            ++ticks;
        }
    };

    struct CountingListener : AnalysisResultListener
    {
        void analysisResultReceived (const AnalysisResult&) override { ++received; }
        int received = 0;
    };

    void AnalysisThroughput (benchmark::State& state)
    {
        const auto& files = generatedLibrary();
        const auto databaseFile = throughputFolder().getChildFile ("vexa.db3");
        databaseFile.deleteFile();
        // SQLite keeps its log and shared memory beside the database. Left over from an earlier
        // run, they would belong to a database that no longer exists, so they go with it.
        juce::File (databaseFile.getFullPathName() + "-wal").deleteFile();
        juce::File (databaseFile.getFullPathName() + "-shm").deleteFile();

        juce::SharedResourcePointer<MainLog> log;
        juce::SharedResourcePointer<LocalDataService> writer;
        juce::SharedResourcePointer<LibraryState> library;
        // Has to come before the direct connection below, which opens without the create flag and
        // so needs the file, just deleted, to exist again.
        writer->open (databaseFile, true);

        {
            // The scope closes this second connection before the analysis starts. One transaction
            // covers all 480 files and their 1,440 tag rows, sparing a commit per row.
            SQLite::Database db (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Transaction transaction (db);

            bench::addLibraries (db, *library, throughputFolder(), libraryCount, fileCount / libraryCount);

            SQLite::Statement file (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop) "
                                        "VALUES (?, '', ?, 1, 0, ?, ?, -1, 0)");
            SQLite::Statement tag (db, "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, "
                                       "loop, tag_hash) VALUES (?, ?, ?, ?, ?, -1, 0, 0)");

            for (int id = 1; id <= (int) files.size(); ++id)
            {
                const auto& f = files[(size_t) id - 1];
                // SQLite refuses new bindings on a statement that has run until it is reset.
                file.reset();
                file.bind (1, id);
                file.bind (2, f.folder.toStdString());
                file.bind (3, f.source);
                file.bind (4, f.name.toStdString());
                file.exec();

                for (int t = 0; t < 3; ++t)
                {
                    tag.reset();
                    tag.bind (1, id);
                    // Three distinct tags from 1 to 40 per file, as the offsets 0, 7 and 14 stay
                    // below 40: file 39 gets tags 40, 7 and 14.
                    tag.bind (2, 1 + (id + t * 7) % 40);
                    tag.bind (3, f.folder.toStdString());
                    tag.bind (4, f.name.toStdString());
                    tag.bind (5, f.source);
                    tag.exec();
                }
            }

            transaction.commit();
        }

        double filesPerSecond = 0.0, analysisCpuMsPerFile = 0.0;
        int checkpoints = 0;
        // Set only after a complete run, so a run that timed out reports no counters. It points
        // into service, which must outlive the reporting below.
        TimedAnalysisDataService* lastService = nullptr;
        std::unique_ptr<TimedAnalysisDataService> service;

        for (auto _ : state)
        {
            {
                // Puts the rows back to unanalysed, so that each iteration has the full work to
                // do. The 1,000 ms is a busy timeout, since the writer has the same database open.
                SQLite::Database db (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE, 1000);
                db.exec ("UPDATE files SET hash = '', filesize = NULL, date_added = NULL, length = -1");
                db.exec ("DELETE FROM sample_meta");
            }

            juce::TimeSliceThread thread ("analysis");
            service = std::make_unique<TimedAnalysisDataService> (*writer, *library, *log);
            AnalysisWorker worker (thread, *service, *writer, *library, *log, false);
            CountingListener listener;
            service->open (databaseFile, true);
            service->setAnalyser (&worker);
            service->addListener (&listener);
            worker.addChangeListener (service.get());
            service->updateAnalysisStatus();

            const auto checkpointsBefore = writer->writer().getBackgroundCheckpointCount();
            const auto start = std::chrono::steady_clock::now();
            // Taken before the thread starts, so all its CPU time falls after this reading; the
            // second reading comes before the thread is stopped.
            const auto threadsBefore = bench::threadCpuMsById();
            worker.startAnalysing();
            thread.startThread (juce::Thread::Priority::low);

            const auto deadline = juce::Time::getMillisecondCounter() + 300000;

            // The write ticks run inside this dispatch loop; without it no timer would fire and
            // the count would stay at zero. The five-minute deadline turns a file that is not
            // reported into a skipped benchmark instead of a hang.
            while (listener.received < (int) files.size() && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            const auto analysisCpuMs = bench::busiestOtherThreadMs (threadsBefore, bench::threadCpuMsById());
            state.SetIterationTime (taken.count());

            // The thread stops before the worker is detached, so no analysis is running while the
            // links are cut. They must be cut here: worker and listener end with this iteration,
            // while the service lives on for its figures.
            worker.requestStop();
            thread.stopThread (10000);
            worker.removeChangeListener (service.get());
            service->stopTimer();
            service->removeListener (&listener);
            service->setAnalyser (nullptr);
            service->close();

            // Checked after the teardown, so leaving the loop early leaves nothing attached.
            if (listener.received < (int) files.size())
            {
                state.SkipWithError ("not every file was analysed");
                break;
            }

            checkpoints = writer->writer().getBackgroundCheckpointCount() - checkpointsBefore;
            filesPerSecond = (double) files.size() / taken.count();
            analysisCpuMsPerFile = analysisCpuMs / (double) files.size();
            lastService = service.get();
        }

        if (lastService != nullptr)
        {
            state.counters["files_per_s"] = filesPerSecond;
            state.counters["analysis_cpu_ms_per_file"] = analysisCpuMsPerFile;
            state.counters["ticks"] = lastService->ticks;
            state.counters["mean_tick_cpu_ms"] = lastService->ticks > 0 ? lastService->totalCpuMs / lastService->ticks : 0.0;
            state.counters["longest_tick_cpu_ms"] = lastService->longestCpuMs;
            state.counters["longest_tick_ms"] = lastService->longestMs;
            state.counters["cpu_ticks_over_2ms"] = lastService->cpuTicksOver2Ms;
            state.counters["wall_ticks_over_2ms"] = lastService->wallTicksOver2Ms;
            state.counters["checkpoints"] = checkpoints;
        }

        state.SetLabel (juce::String ((int) files.size()).toStdString() + " short WAV/FLAC/Ogg files, " + std::to_string (libraryCount)
                        + " libraries");
        // The service was built on the writer and the library, so it goes before they are closed
        // and cleared, and after its counters are read.
        service.reset();
        writer->close();
        library->clear();
    }
}

// Manual time takes the figure given to SetIterationTime, leaving the row reset and the teardown
// out. Each of the three repetitions starts from a fresh database.
BENCHMARK (AnalysisThroughput)->Iterations (1)->Repetitions (3)->UseManualTime()->Unit (benchmark::kMillisecond);
