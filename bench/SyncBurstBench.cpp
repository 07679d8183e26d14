// A burst of new files copied into a watched library: the time from the first
// copy until every file is tagged into the database, through the system's
// watcher and the sync service on the message thread.

#include "database/LocalDataService.h"
#include "indexing/SyncContentsService.h"
#include "platform/InotifyFolderWatcher.h"
#include "platform/MainLog.h"
#include "state/FileSourceInfo.h"
#include "state/LibraryState.h"
#include "state/TagsModel.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    // Opens its own read-only connection for each call, so it sees only what the service has
    // committed. Gives the first column of the first row, or 0 when there is none.
    int countRows (const juce::File& database, const char* sql)
    {
        SQLite::Database reader (database.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        // Waits up to a second for a lock held by the writer instead of throwing at once.
        reader.setBusyTimeout (1000);
        SQLite::Statement query (reader, sql);
        return query.executeStep() ? query.getColumn (0).getInt() : 0;
    }

    // The sync service works on the message thread, so waiting has to run its loop. The condition
    // is tested between turns of about 10 ms, which limits how finely the end is timed.
    bool runLoopUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    void writeSample (const juce::File& file)
    {
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));
        // The writer owns the stream from here and deletes it, so the unique_ptr must let go.
        stream.release();
        // 441 samples at 44,100 Hz are 10 ms of silence.
        juce::AudioBuffer<float> buffer (1, 441);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    void burstOfNewFiles (benchmark::State& state)
    {
        const auto fileCount = (int) state.range (0);
        juce::SharedResourcePointer<vexa::MainLog> log;
        juce::SharedResourcePointer<vexa::LibraryState> library;
        juce::SharedResourcePointer<vexa::TagsModel> tags;
        tags->resetTree();
        tags->loadTagTree();
        tags->registerKeywords();

        double totalSeconds = 0.0;
        int stored = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("sync", "");
            const auto root = folder.getChildFile ("Library");
            const auto target = root.getChildFile ("Drums").getChildFile ("One Shots");
            target.createDirectory();

            const auto databaseFile = folder.getChildFile ("vexa.db3");
            // Kept beside the watched root, not in it, so that writing it is no event for the
            // watcher.
            const auto sample = folder.getChildFile ("Kick Punchy.wav");
            writeSample (sample);

            // Declared outside the block because the source is removed from the shared library
            // after the service is gone.
            int sourceId = -1;
            {
                // A database service of this run's own. The block destroys the sync service, the
                // watcher and then the database before the folder is deleted.
                vexa::LocalDataService data;
                data.open (databaseFile, true);
                const auto [id, rootFolderId] = data.sources().createSourceWithRoot (root, "Burst");
                sourceId = id;
                // The parent folder is added before its child, and both before the watching
                // starts.
                data.folders().getOrAddFolder (target.getParentDirectory(), sourceId);
                data.folders().getOrAddFolder (target, sourceId);
                library->addSource (sourceId, root, rootFolderId, "Burst", vexa::FileSourceInfo {}, false);

                vexa::InotifyFolderWatcher watcher (*log);
                vexa::SyncContentsService service (data, *library, *tags, *log, watcher, nullptr);
                service.startAutoSync();
                state.ResumeTiming();

                const auto start = juce::Time::getMillisecondCounterHiRes();

                for (int i = 0; i < fileCount; ++i)
                    sample.copyFileTo (target.getChildFile ("Kick Punchy " + juce::String (i) + ".wav"));

                // Counts files, not tag rows: two files with three tags each are six rows but
                // count as 2. The limit is ten minutes.
                runLoopUntil ([&] { return countRows (databaseFile, "SELECT count(DISTINCT file_id) FROM file_tags") >= fileCount; }, 600000);
                totalSeconds += (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

                state.PauseTiming();
                stored = countRows (databaseFile, "SELECT count(*) FROM files");
            }

            library->removeSource (sourceId);
            folder.deleteRecursively();
            state.ResumeTiming();
        }

        // Leaves the shared tag tree empty for whatever runs next in this process.
        tags->resetTree();
        state.counters["files"] = stored;
        // For example, 10,000 files in 20 seconds give 500.
        state.counters["files_per_second"] = totalSeconds > 0.0 ? (double) fileCount * (double) state.iterations() / totalSeconds : 0.0;
    }
}

// Real time, because much of the work is waiting or done off this thread, which CPU time would
// miss.
BENCHMARK (burstOfNewFiles)->Arg (10000)->Arg (2000)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
