/*
 * Tests how finished analysis results travel from a worker's lists into the database and on to
 * listeners. Most tests deliver results to the worker, then either call the service's change and
 * timer callbacks by hand, for an exact number of ticks, or run the message loop and let them
 * arrive. A file counts as analysed once its hash isn't empty, which is what most checks query.
 * The rest cover status counts made in the background, log resets, write holds, SQLite's memory
 * use and which locks are held during reads. GatedFileSystem supports the last of these by
 * stopping one named thread at its first database lock.
 */
#include "state/DownloadStatus.h"
#include "support/AnalysisFixture.h"
#include "support/WriterHeldElsewhere.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace vexa
{

namespace
{
    using AnalysisDataServiceTest = test::AnalysisFixture;

    // Stores a copy of each result in order of arrival. The thread flag can only go from true to
    // false, so one call on a wrong thread is still visible at the end.
    struct RecordingListener : AnalysisResultListener
    {
        void analysisResultReceived (const AnalysisResult& result) override
        {
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            received.push_back (result);
        }

        std::vector<int> fileIds() const
        {
            std::vector<int> ids;

            for (const auto& r : received)
                ids.push_back (r.fileId);

            return ids;
        }

        std::vector<AnalysisResult> received;
        bool onMessageThread = true;
    };

    // The status of a library whose files must not be offered for analysis, although it is
    // otherwise up to date.
    constexpr int keepMissing = SourceStatus::KeepMissing | SourceStatus::UpToDate;

    // count, count - 1 ... 1: a list's file ids in the order it is written.
    std::vector<int> descending (int count)
    {
        std::vector<int> ids;

        for (int id = count; id >= 1; --id)
            ids.push_back (id);

        return ids;
    }

    // Both ends are included: resultsFor (1, 3, 1) gives the ids 1, 2 and 3.
    std::vector<AnalysisResult> resultsFor (int first, int last, int sourceId)
    {
        std::vector<AnalysisResult> results;

        for (int id = first; id <= last; ++id)
            results.push_back (test::AnalysisFixture::resultFor (id, sourceId));

        return results;
    }

    // Gives the written ids as one string in ascending order, such as "1,2,3". It tells which
    // results are stored but not the order they were written in; the listener's list shows that.
    std::string analysedFiles (const test::AnalysisFixture& f)
    {
        return f.query ("SELECT group_concat(id) FROM (SELECT id FROM files WHERE hash <> '' ORDER BY id)");
    }

    // SQLite's default file system with a gate: the first lock a connection
    // takes on a thread of the gated name waits there until the gate opens.
    struct GatedFileSystem
    {
        // base must stay the first member: SQLite allocates szOsFile bytes and passes them around
        // as a sqlite3_file*, which the methods cast back to File.
        struct File
        {
            sqlite3_file base;
            sqlite3_file* real;
        };

        // SQLite calls plain function pointers, so this state can't live in an object, and only
        // one gate can be in use at a time. Being static, it also outlasts the gate, which
        // connections opened through it still need when they are used or closed later.
        static inline sqlite3_vfs* system = nullptr;
        static inline sqlite3_vfs gated {};
        static inline sqlite3_io_methods methods {};
        static inline std::mutex lock;
        static inline std::condition_variable changed;
        static inline bool entered = false, open = false;
        static inline std::string threadName;

        static sqlite3_file* real (sqlite3_file* f) { return reinterpret_cast<File*> (f)->real; }

        // Threads of another name pass straight through, and so does everyone once the gate is
        // open. The gated thread first announces its arrival and then sleeps; the condition
        // variable gives up the mutex meanwhile, so release() can take it.
        static void wait()
        {
            char name[32] = {};
            pthread_getname_np (pthread_self(), name, sizeof (name));
            std::unique_lock<std::mutex> guard (lock);
            if (open || threadName != name)
                return;
            entered = true;
            changed.notify_all();
            changed.wait (guard, [] { return open; });
        }

        static int openFile (sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
        {
            auto* f = reinterpret_cast<File*> (file);
            // SQLite calls xClose only on a file whose pMethods is set, so this stays null until
            // the real file is known to need closing.
            f->base.pMethods = nullptr;
            // The system's file object has its own size, so it gets a separate block and File
            // holds just a pointer to it.
            f->real = static_cast<sqlite3_file*> (sqlite3_malloc (system->szOsFile));
            std::memset (f->real, 0, (size_t) system->szOsFile);
            const auto result = system->xOpen (system, name, f->real, flags, outFlags);
            // Decided by the real file's methods and not by the result, because an open that
            // failed may still have set them and then needs its xClose. Without methods no xClose
            // will follow, so the block is freed here.
            if (f->real->pMethods != nullptr)
                f->base.pMethods = &methods;
            else
                sqlite3_free (f->real);
            return result;
        }

        // Copies the system's file system and replaces only its name, file size and open function,
        // so deleting files, checking access and the rest stay as they were. Only connections
        // opened after this go through the gate.
        GatedFileSystem (std::string nameOfThread)
        {
            threadName = std::move (nameOfThread);
            entered = open = false;
            system = sqlite3_vfs_find (nullptr);
            gated = *system;
            gated.zName = "gated";
            gated.szOsFile = (int) sizeof (File);
            gated.xOpen = &openFile;

            // Version 3 tells SQLite that the shared memory and memory mapping methods are there.
            // Write-ahead logging needs the shared memory ones.
            methods.iVersion = 3;
            // Frees the block that openFile allocated, after the real close has finished with it.
            methods.xClose = [] (sqlite3_file* f) { auto* r = real (f); const auto result = r->pMethods->xClose (r); sqlite3_free (r); return result; };
            methods.xRead = [] (sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real (f)->pMethods->xRead (real (f), b, n, o); };
            methods.xWrite = [] (sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return real (f)->pMethods->xWrite (real (f), b, n, o); };
            methods.xTruncate = [] (sqlite3_file* f, sqlite3_int64 size) { return real (f)->pMethods->xTruncate (real (f), size); };
            methods.xSync = [] (sqlite3_file* f, int flags) { return real (f)->pMethods->xSync (real (f), flags); };
            methods.xFileSize = [] (sqlite3_file* f, sqlite3_int64* size) { return real (f)->pMethods->xFileSize (real (f), size); };
            // Both this and xShmLock wait at the gate, since a connection in write-ahead mode
            // takes its read locks through shared memory and not only on the file. Waiting comes
            // before the real call, so the sleeping thread doesn't yet hold the lock it asks for.
            methods.xLock = [] (sqlite3_file* f, int level) { wait(); return real (f)->pMethods->xLock (real (f), level); };
            methods.xUnlock = [] (sqlite3_file* f, int level) { return real (f)->pMethods->xUnlock (real (f), level); };
            methods.xCheckReservedLock = [] (sqlite3_file* f, int* out) { return real (f)->pMethods->xCheckReservedLock (real (f), out); };
            methods.xFileControl = [] (sqlite3_file* f, int op, void* arg) { return real (f)->pMethods->xFileControl (real (f), op, arg); };
            methods.xSectorSize = [] (sqlite3_file* f) { return real (f)->pMethods->xSectorSize (real (f)); };
            methods.xDeviceCharacteristics = [] (sqlite3_file* f) { return real (f)->pMethods->xDeviceCharacteristics (real (f)); };
            methods.xShmMap = [] (sqlite3_file* f, int page, int size, int extend, void volatile** out) { return real (f)->pMethods->xShmMap (real (f), page, size, extend, out); };
            methods.xShmLock = [] (sqlite3_file* f, int offset, int n, int flags) { wait(); return real (f)->pMethods->xShmLock (real (f), offset, n, flags); };
            methods.xShmBarrier = [] (sqlite3_file* f) { real (f)->pMethods->xShmBarrier (real (f)); };
            methods.xShmUnmap = [] (sqlite3_file* f, int deleteFlag) { return real (f)->pMethods->xShmUnmap (real (f), deleteFlag); };
            methods.xFetch = [] (sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return real (f)->pMethods->xFetch (real (f), o, n, out); };
            methods.xUnfetch = [] (sqlite3_file* f, sqlite3_int64 o, void* p) { return real (f)->pMethods->xUnfetch (real (f), o, p); };
            // The 1 makes it the default, so code that opens a database without naming a file
            // system gets the gate.
            sqlite3_vfs_register (&gated, 1);
        }

        // Opens the gate first so that no thread stays asleep in it, then makes the system's file
        // system the default again.
        ~GatedFileSystem()
        {
            release();
            sqlite3_vfs_unregister (&gated);
            sqlite3_vfs_register (system, 1);
        }

        bool waitUntilEntered()
        {
            std::unique_lock<std::mutex> guard (lock);
            // False after ten seconds without an arrival, so a read that never locks the database
            // fails the test instead of hanging it.
            return changed.wait_for (guard, std::chrono::seconds (10), [] { return entered; });
        }

        void release()
        {
            // The flag changes under the mutex, so a thread between its check and its sleep can't
            // miss the wake-up. The gate then stays open for good, which is why only the first
            // lock waits.
            const std::lock_guard<std::mutex> guard (lock);
            open = true;
            changed.notify_all();
        }
    };

}

TEST_F (AnalysisDataServiceTest, OffersOnlyFilesThatNeedAnalysisOutsideKeptMissingLibraries)
{
    addSource (1, SourceStatus::UpToDate);

    // Each of these libraries gets one file that would be offered if its library weren't marked to
    // keep missing files.
    for (const auto id : { 2, 3, 4 })
    {
        addSource (id, keepMissing);
        addFile (100 + id, id);
    }

    addFile (1, 1);
    addFile (2, 1, DownloadStatus::remote);
    addFile (3, 1, DownloadStatus::local, -2);
    addFile (4, 1);
    addFile (5, 1);
    addFile (6, 1);
    // Files 4, 5 and 6 now look analysed in this table. Only sample_meta separates them: 4 has no
    // row, 5 has a peak level of -1 and 6 has a real one, and of the three just 5 is offered.
    execute ("UPDATE files SET hash = '7', filesize = 1, date_added = 1 WHERE id IN (4, 5, 6)");
    execute ("INSERT INTO sample_meta (id, peak_level) VALUES (5, -1), (6, 0.5)");

    const auto files = service.getUnanalysedFiles();

    ASSERT_EQ (files.size(), 2u);
    EXPECT_EQ (files[0].fileId, 1);
    EXPECT_EQ (files[1].fileId, 5) << "a peak level never measured still needs analysis";
    EXPECT_EQ (files[0].sourceId, 1);
    EXPECT_EQ (files[0].file, (folder / "Library1/Kicks/file1.wav"));
    EXPECT_TRUE (service.hasUnanalysedFiles());

    // Gives each of the two offered files the one thing it lacked, so nothing is left.
    execute ("UPDATE files SET hash = '1', filesize = 1, date_added = 1 WHERE id = 1");
    execute ("UPDATE sample_meta SET peak_level = 0.1 WHERE id = 5");
    EXPECT_FALSE (service.hasUnanalysedFiles());
}

TEST_F (AnalysisDataServiceTest, ATickWritesItsResultsInOneTransactionOnDemandFirstAndLastRecordFirst)
{
    addSource (1, SourceStatus::UpToDate, 7);

    for (int id = 1; id <= 7; ++id)
        addFile (id, 1);

    RecordingListener listener;
    service.addListener (&listener);
    // A minute is far more than a few writes take, so time can't split the batch and the commit
    // count depends on the batching alone.
    service.setWriteBudgetMs (60000.0);
    int commits = 0;
    // The hook runs for each commit on the writer's connection. It returns 0 because any other
    // value would turn the commit into a rollback.
    dataService->withWriter ([&] (LocalDataService::WriterAccess& writer)
    {
        sqlite3_commit_hook (writer.database().getHandle(), [] (void* count) { ++*static_cast<int*> (count); return 0; },
                             &commits);
    });

    // The worker's lists are written last record first, on-demand ones ahead.
    worker.deliver ({ resultFor (1, 1), resultFor (2, 1), resultFor (3, 1) }, { resultFor (4, 1), resultFor (5, 1) });
    service.changeListenerCallback (&worker);
    // Keeps the timer from adding ticks of its own, so the next write happens only when the test
    // calls for it.
    service.stopTimer();
    EXPECT_EQ (analysedFiles (*this), "1,2,3,4,5") << "the change callback writes what it took at once";
    EXPECT_EQ (commits, 1);

    worker.deliver ({ resultFor (6, 1) }, { resultFor (7, 1) });
    service.timerCallback();
    EXPECT_EQ (analysedFiles (*this), "1,2,3,4,5,6,7");
    EXPECT_EQ (commits, 2);

    // The hook points at the local counter, so it must be gone before the test returns.
    dataService->withWriter ([] (LocalDataService::WriterAccess& writer)
                             { sqlite3_commit_hook (writer.database().getHandle(), nullptr, nullptr); });
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.received.size() == 7; }));
    // The first tick writes the on-demand list backwards (5, 4) and then the other (3, 2, 1); the
    // second writes 7 ahead of 6 for the same reason.
    EXPECT_EQ (listener.fileIds(), (std::vector<int> { 5, 4, 3, 2, 1, 7, 6 }));
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_FALSE (worker.hasResults() || worker.hasOnDemandResults()) << "written lists are emptied in the worker";
    service.removeListener (&listener);
}

TEST_F (AnalysisDataServiceTest, ATickStopsAtItsBudgetAndTheNextOnesGoOnInOrder)
{
    // Enough results that the default budget runs out before the list does, which the checks on
    // firstTick confirm.
    constexpr int count = 4000;
    addSource (1, SourceStatus::UpToDate, count);
    addFiles (count, 1);
    service.updateAnalysisStatus();

    RecordingListener listener;
    service.addListener (&listener);
    worker.deliver (resultsFor (1, count, 1));
    service.changeListenerCallback (&worker);
    EXPECT_EQ (service.getTimerInterval(), AnalysisDataService::backlogPeriodMs) << "what is left follows soon";
    service.stopTimer();
    const auto firstTick = std::stoi (query ("SELECT count(*) FROM files WHERE hash <> ''"));
    EXPECT_GT (firstTick, 0);
    EXPECT_LT (firstTick, count) << "a tick never writes past its budget";
    EXPECT_EQ (service.getNumPendingResults(), (size_t) (count - firstTick));

    int ticks = 1;

    // The bound on ticks ends the loop even if a tick writes nothing, and the checks after it then
    // fail.
    for (; service.getNumPendingResults() > 0 && ticks < count; ++ticks)
        service.timerCallback();

    EXPECT_GT (ticks, 2);
    EXPECT_EQ (query ("SELECT count(*) FROM files WHERE hash <> ''"), std::to_string (count));
    EXPECT_FALSE (service.isTimerRunning()) << "nothing left";
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.received.size() == (size_t) count; }));
    // Lets any further notifications arrive, so a result reported twice would show up in the list.
    ASSERT_TRUE (test::flushMessages());

    EXPECT_EQ (listener.fileIds(), descending (count)) << "each once, last record first across the ticks";
    service.removeListener (&listener);
}

TEST_F (AnalysisDataServiceTest, ARefusedResultEndsTheBatchAndTheOnesBehindItWait)
{
    addSource (1, SourceStatus::UpToDate, 4);

    for (int id = 1; id <= 4; ++id)
        addFile (id, 1);

    // Refuses just file 2. With the last record first, 4 and 3 are written, 2 fails and 1 is never
    // tried. ABORT undoes only the failing statement, so the transaction can still commit the two
    // before it.
    execute ("CREATE TRIGGER refuse_two BEFORE UPDATE ON files WHEN NEW.id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    RecordingListener listener;
    service.addListener (&listener);
    service.setWriteBudgetMs (60000.0);

    worker.deliver ({ resultFor (1, 1), resultFor (2, 1), resultFor (3, 1), resultFor (4, 1) });
    service.changeListenerCallback (&worker);
    service.stopTimer();
    EXPECT_EQ (analysedFiles (*this), "3,4") << "written before the refusal, and kept";
    EXPECT_EQ (service.getNumPendingResults(), 2u);
    // Another tick starts with the refused result again and doesn't skip ahead to file 1, so the
    // order is kept at the price of waiting.
    service.timerCallback();
    EXPECT_EQ (analysedFiles (*this), "3,4") << "the refused result stays first in line";

    execute ("DROP TRIGGER refuse_two");
    service.timerCallback();
    EXPECT_EQ (analysedFiles (*this), "1,2,3,4");
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.received.size() == 4; }));
    EXPECT_EQ (listener.fileIds(), (std::vector<int> { 4, 3, 2, 1 }));
    service.removeListener (&listener);
}

TEST_F (AnalysisDataServiceTest, StoppingAPartlyWrittenBatchWritesTheRestInOrderBeforeWritingResumes)
{
    constexpr int count = 4000;
    addSource (1, SourceStatus::UpToDate, count + 1);
    addFiles (count + 1, 1);
    RecordingListener listener;
    service.addListener (&listener);
    worker.deliver (resultsFor (1, count, 1));
    service.changeListenerCallback (&worker);
    // The stop below is only worth testing when something is left over from the first write.
    ASSERT_GT (service.getNumPendingResults(), 0u) << "a budget's worth was written, the rest waits";

    // Writes all that is left within the call, whatever the budget. No message loop runs between
    // here and the checks, so a later tick can't have done it.
    service.stopWriting();
    EXPECT_FALSE (service.isTimerRunning());
    EXPECT_EQ (service.getNumPendingResults(), 0u);
    EXPECT_EQ (query ("SELECT count(*) FROM files WHERE hash <> ''"), std::to_string (count));

    // Resumed: the next results are written after them.
    worker.deliver ({ resultFor (count + 1, 1) });
    service.startWriting();
    // Waits for both conditions, as the timer may still run for a moment after the last result is
    // written.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! service.isTimerRunning() && service.getNumPendingResults() == 0; }));
    EXPECT_EQ (query ("SELECT count(*) FROM files WHERE hash <> ''"), std::to_string (count + 1));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.received.size() == (size_t) count + 1; }));

    auto expected = descending (count);
    expected.push_back (count + 1);
    EXPECT_EQ (listener.fileIds(), expected) << "each once, in order";
    service.removeListener (&listener);
}

TEST_F (AnalysisDataServiceTest, TheWriteTimerWritesEverythingAndThenStops)
{
    addSource (1, SourceStatus::UpToDate, 3);

    for (int id = 1; id <= 3; ++id)
        addFile (id, 1);

    // Nothing calls the service directly here: the results must reach it through the message loop
    // and its own timer.
    worker.deliver ({ resultFor (1, 1), resultFor (2, 1), resultFor (3, 1) });

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedFiles (*this) == "1,2,3"; }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! service.isTimerRunning(); }));
    EXPECT_EQ (service.getNumPendingResults(), 0u);
}

TEST_F (AnalysisDataServiceTest, AResultWritesOnlyTheAnalysisAndKeepsTheSamplesEdits)
{
    addSource (1, SourceStatus::UpToDate, 2);
    addFile (1, 1);
    addFile (2, 1);
    // A row that a user has edited but that was never analysed: length and peak level are -1,
    // while tempo, key, filters, fades and gain are set.
    execute ("INSERT INTO sample_meta (id, tempo, key, length, loop, use_filters, lowpass_cutoff, lowpass_resonance, "
             "lowpass_slope, highpass_cutoff, highpass_resonance, highpass_slope, fade_in, fade_out, gain, peak_level) "
             "VALUES (1, 97.5, 14, -1, 0, 1, 80.5, 2.5, 1, 12.5, 1.5, 1, 0.25, 0.125, 0.5, -1)");
    RecordingListener listener;
    service.addListener (&listener);

    // The analysis says tempo 120 and key 3, but the stored 97.5 and 14 stay. Only length, loop
    // and peak level are replaced, by 2000.5, 1 and 0.75.
    auto edited = resultFor (1, 1, 120.0, 3);
    ASSERT_TRUE (dataService->analysisResults().writeAnalysisResult (edited));
    auto fresh = resultFor (2, 1, 128.0, 20);
    ASSERT_TRUE (dataService->analysisResults().writeAnalysisResult (fresh));

    EXPECT_EQ (query ("SELECT tempo, key, length, loop, use_filters, lowpass_cutoff, lowpass_resonance, lowpass_slope, "
                      "highpass_cutoff, highpass_resonance, highpass_slope, fade_in, fade_out, gain, peak_level "
                      "FROM sample_meta WHERE id = 1"),
               "97.5|14|2000.5|1|1|80.5|2.5|1|12.5|1.5|1|0.25|0.125|0.5|0.75");
    // The result is changed in place to match the row, so whoever uses it afterwards sees the
    // edited tempo and not the measured one.
    EXPECT_EQ (edited.tempo, 97.5) << "the record carries what is stored";
    EXPECT_EQ (edited.key, 14);

    EXPECT_EQ (query ("SELECT tempo, key, length, loop, use_filters, lowpass_cutoff, lowpass_resonance, "
                      "highpass_cutoff, highpass_resonance, fade_in, fade_out, gain, peak_level FROM sample_meta WHERE id = 2"),
               "128.0|20|2000.5|1|0|140|1|0|1|0|0|1|0.75")
        << "a missing row is made with the setting defaults";

    // This hash is the largest unsigned 64-bit number, too big for SQLite's signed integers, so
    // getting every digit back shows that it isn't squeezed into one.
    EXPECT_EQ (query ("SELECT hash, filesize, date_added, length, loop FROM files WHERE id = 1"),
               "18446744073709551615|4096|1700000000000|2000.5|1");
    EXPECT_EQ (query ("SELECT filesize, date_added, length, loop FROM file_tags WHERE file_id = 1"),
               "4096|1700000000000|2000.5|1");
    service.removeListener (&listener);
}

TEST_F (AnalysisDataServiceTest, TheLastResultOfALibraryMovesOnlyItsAnalysisBits)
{
    // Every bit here belongs to something other than the analysis and must come through a status
    // change untouched.
    constexpr int storePack = SourceStatus::StorePack | SourceStatus::HasContent | SourceStatus::FullyDownloaded
                              | SourceStatus::NeedsRefresh | SourceStatus::Scanning | SourceStatus::KeepMissing;
    addSource (1, storePack | SourceStatus::UpToDate, 1);
    addSource (2, SourceStatus::Scanning, 2);
    addFile (1, 1);
    addFile (2, 2);
    addFile (3, 2);

    // Neither library has an analysed file yet, so both gain the Analysing bit and keep the bits
    // they had.
    service.updateAnalysisStatus();

    EXPECT_EQ (library->getSource (1)->getStatus(), storePack | SourceStatus::UpToDate | SourceStatus::Analysing);
    EXPECT_EQ (library->getSource (2)->getStatus(), SourceStatus::Scanning | SourceStatus::Analysing);
    EXPECT_EQ (library->getSource (2)->getAnalysedCount(), 0);

    // Completes library 1 with one of one, and leaves library 2 at one of two.
    worker.deliver ({ resultFor (1, 1), resultFor (2, 2) });
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return analysedFiles (*this) == "1,2"; }));
    // Counted again off the message thread.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return ! service.isUpdatingInBackground(); }));

    EXPECT_EQ (library->getSource (1)->getStatus(), storePack | SourceStatus::UpToDate);
    // The new status has to be in the database as well as in memory, or it would be lost when the
    // library is loaded again.
    EXPECT_EQ (query ("SELECT status FROM filesources WHERE id = 1"), std::to_string (storePack | SourceStatus::UpToDate));
    EXPECT_EQ (library->getSource (1)->getAnalysedCount(), 1);
    // Still one file short, so Analysing stays. UpToDate isn't added either, as a finished result
    // says nothing about it.
    EXPECT_EQ (library->getSource (2)->getStatus(), SourceStatus::Scanning | SourceStatus::Analysing);
    EXPECT_EQ (library->getSource (2)->getAnalysedCount(), 1);
}

// Starting the count's snapshot and thread is no part of a write tick: the
// tick that writes a library's last result only asks for it, and the count
// still leaves out exactly what was written before it began.
TEST_F (AnalysisDataServiceTest, TheCountALibrarysLastResultAsksForStartsAfterTheTick)
{
    addSource (1, SourceStatus::UpToDate, 2);
    addSource (2, SourceStatus::UpToDate, 3);

    // Files 1 and 2 belong to the first library, 3 to 5 to the second.
    for (int id = 1; id <= 5; ++id)
        addFile (id, id <= 2 ? 1 : 2);

    service.updateAnalysisStatus();
    service.setWriteBudgetMs (60000.0);

    // Completes library 1, which asks for a count, while library 2 has one of its three.
    worker.deliver ({ resultFor (3, 2), resultFor (1, 1), resultFor (2, 1) });
    service.changeListenerCallback (&worker);
    EXPECT_EQ (analysedFiles (*this), "1,2,3");
    EXPECT_FALSE (service.isUpdatingInBackground()) << "nothing counted inside the tick";

    // Written after the count was asked for but before it starts, so the count itself sees file 4.
    // Adding it again as a result written meanwhile would give library 2 three instead of two.
    worker.deliver ({ resultFor (4, 2) });
    service.timerCallback();
    service.stopTimer();
    EXPECT_FALSE (service.isUpdatingInBackground());

    // The message loop runs for the first time since the ticks, and only now can the count begin.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSource (1)->getStatus() == SourceStatus::UpToDate
                                                     && ! service.isUpdatingInBackground(); }));
    EXPECT_EQ (library->getSource (2)->getAnalysedCount(), 2);
    EXPECT_EQ (library->getSource (2)->getStatus(), SourceStatus::UpToDate | SourceStatus::Analysing);

    worker.deliver ({ resultFor (5, 2) });
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSource (2)->getStatus() == SourceStatus::UpToDate; }));
    EXPECT_EQ (library->getSource (2)->getAnalysedCount(), 3);
}

TEST_F (AnalysisDataServiceTest, ABusyDatabaseKeepsTheResultForTheNextTick)
{
    addSource (1, SourceStatus::UpToDate, 1);
    addFile (1, 1);
    worker.deliver ({ resultFor (1, 1) });

    {
        auto blocker = test::openDirectly (databaseFile);
        // Takes the database's write lock on a separate connection without changing anything, so
        // the service's write finds the database busy.
        blocker.exec ("BEGIN IMMEDIATE");
        service.changeListenerCallback (&worker);
        // Without this the timer could retry by itself, and the explicit tick below would prove
        // nothing.
        service.stopTimer();
        EXPECT_EQ (service.getNumPendingResults(), 1u);
        blocker.exec ("ROLLBACK");
    }

    service.timerCallback();
    EXPECT_EQ (service.getNumPendingResults(), 0u);
    EXPECT_EQ (analysedFiles (*this), "1");
}

TEST_F (AnalysisDataServiceTest, ATickYieldsToAWorkerHoldingTheWriterAndTheNextOneWrites)
{
    addSource (1, SourceStatus::UpToDate, 1);
    addFile (1, 1);
    worker.deliver ({ resultFor (1, 1) });

    juce::WaitableEvent held, release;
    std::atomic<bool> released { false };
    // Holds the service's own writer on another thread, unlike the test above, where a foreign
    // connection holds the lock. The timed wait lets the thread finish even if the tick blocks on
    // it; released is then true and the check fails.
    std::thread holder ([&]
    {
        auto writer = dataService->getDatabase();
        held.signal();
        release.wait (10000);
        released = true;
    });

    // The tick must not run before the other thread really has the writer.
    ASSERT_TRUE (held.wait (test::generousWaitMs));
    service.timerCallback();
    EXPECT_FALSE (released.load()) << "the tick waited for the worker";
    EXPECT_EQ (query ("SELECT count(*) FROM files WHERE hash <> ''"), "0");
    release.signal();
    holder.join();

    // Which tick succeeds isn't fixed, so up to three may try.
    for (int tick = 0; tick < 3 && analysedFiles (*this) != "1"; ++tick)
        service.timerCallback();

    EXPECT_EQ (analysedFiles (*this), "1");
    EXPECT_EQ (service.getNumPendingResults(), 0u);
}

TEST_F (AnalysisDataServiceTest, WritesWaitWhileAnAnswerPaintsButNeverLongerThanTheLongestHold)
{
    addSource (1, SourceStatus::UpToDate, 2);
    addFile (1, 1);
    addFile (2, 1);
    worker.deliver ({ resultFor (1, 1) });

    // An answer just shown: neither the tick nor the worker's news writes.
    service.holdWritesFor (AnalysisDataService::searchWriteHoldMs);
    const auto heldAt = juce::Time::getMillisecondCounterHiRes();
    service.timerCallback();
    service.changeListenerCallback (&worker);
    EXPECT_EQ (query ("SELECT count(*) FROM files WHERE hash <> ''"), "0");
    EXPECT_TRUE (service.isTimerRunning()) << "the timer is set for the hold's end";

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedFiles (*this) == "1"; }));
    // The clock was read just after the hold began, so the measured time can fall slightly short
    // of it; one millisecond is allowed for that.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - heldAt, AnalysisDataService::searchWriteHoldMs - 1.0);

    // Answers one after another: the writes go on once the longest hold has passed.
    worker.deliver ({ resultFor (2, 1) });
    const auto typingFrom = juce::Time::getMillisecondCounterHiRes();
    // Renews the hold about every five milliseconds, as fast typing would. If each renewal simply
    // moved the end, the write would never come, and the two-second bound ends the loop in that
    // case.
    while (analysedFiles (*this) != "1,2" && juce::Time::getMillisecondCounterHiRes() - typingFrom < 2000.0)
    {
        service.holdWritesFor (AnalysisDataService::searchWriteHoldMs);
        // The condition is never true, so this just runs the message loop for five milliseconds.
        test::runMessageLoopUntil ([] { return false; }, 5);
    }

    EXPECT_EQ (analysedFiles (*this), "1,2");
    // The half second on top leaves room for a slow machine; the loop's own bound is far too loose
    // to show that the longest hold was respected.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - typingFrom, AnalysisDataService::maxWriteHoldMs + 500.0);
}

TEST_F (AnalysisDataServiceTest, StoredAnalysisIsReadBackAndAFileWithoutARowReadsEmpty)
{
    addSource (1, SourceStatus::UpToDate, 2);
    addFile (1, 1);
    addFile (2, 1);
    auto result = resultFor (1, 1);
    ASSERT_TRUE (dataService->analysisResults().writeAnalysisResult (result));

    const auto stored = service.getAnalysisRow (1);
    EXPECT_EQ (stored.fileId, 1);
    EXPECT_TRUE (stored.loop);
    EXPECT_EQ (stored.length, 2000.5);
    EXPECT_EQ (stored.tempo, 120.0);
    EXPECT_EQ (stored.key, 3);
    EXPECT_EQ (stored.fileSize, 4096);
    EXPECT_EQ (stored.dateAdded, 1700000000000);
    EXPECT_EQ (stored.peakLevel, 0.75);

    const auto missing = service.getAnalysisRow (2);
    // A file that was never analysed reads as -1 throughout, so callers can tell it from a real
    // row by its file id.
    EXPECT_EQ (missing.fileId, -1);
    EXPECT_EQ (missing.length, -1.0);
    EXPECT_EQ (missing.peakLevel, -1.0);
}

TEST_F (AnalysisDataServiceTest, StoppingWritesEveryFinishedResultOnce)
{
    addSource (1, SourceStatus::UpToDate, 3);

    for (int id = 1; id <= 3; ++id)
        addFile (id, 1);

    RecordingListener listener;
    service.addListener (&listener);
    // One result a call, so that the stop finds some waiting.
    service.setWriteBudgetMs (0.0);
    worker.deliver ({ resultFor (1, 1), resultFor (2, 1) });
    service.changeListenerCallback (&worker);
    worker.deliver ({}, { resultFor (3, 1) });

    service.stopWriting();

    EXPECT_FALSE (service.isTimerRunning());
    EXPECT_EQ (service.getNumPendingResults(), 0u);
    EXPECT_FALSE (worker.hasResults() || worker.hasOnDemandResults());
    EXPECT_EQ (analysedFiles (*this), "1,2,3") << "finished work is never dropped";
    EXPECT_TRUE (service.getUnanalysedFiles().empty());

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return listener.received.size() == 3; }));
    ASSERT_TRUE (test::flushMessages());
    // The callback writes 2, the last of the first list. The stop then takes the on-demand 3 ahead
    // of the waiting 1.
    EXPECT_EQ (listener.fileIds(), (std::vector<int> { 2, 3, 1 })) << "each once";
    service.removeListener (&listener);
}

TEST_F (AnalysisDataServiceTest, ResultsArrivingWhileOthersAreWrittenAreNeverCleared)
{
    addSource (1, SourceStatus::UpToDate, 4);

    for (int id = 1; id <= 4; ++id)
        addFile (id, 1);

    worker.deliver ({ resultFor (1, 1), resultFor (2, 1) });
    service.changeListenerCallback (&worker);
    service.stopTimer();

    // The worker finishes more while the first list is still being written.
    worker.deliver ({ resultFor (3, 1), resultFor (4, 1) });
    // Emptying the worker's lists after a write may remove only what was taken from them. If the
    // whole list were cleared, 3 and 4 would vanish and this wait would run out.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedFiles (*this) == "1,2,3,4"; }));
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! service.isTimerRunning(); }));
}

TEST_F (AnalysisDataServiceTest, AnOversizedLogIsResetBeforeTheNextWriteAndThePendingResultsStay)
{
    addSource (1, SourceStatus::UpToDate, 2);
    addFile (1, 1);
    addFile (2, 1);
    // A budget of nothing writes one result a call, which leaves one pending when the log grows
    // too large.
    service.setWriteBudgetMs (0.0);
    worker.deliver ({ resultFor (1, 1), resultFor (2, 1) });
    service.changeListenerCallback (&worker);
    service.stopTimer();
    ASSERT_EQ (service.getNumPendingResults(), 1u);

    // The 40 MB blob passes through the write-ahead log, which takes it over the size limit in a
    // single statement.
    dataService->withWriter ([] (LocalDataService::WriterAccess& writer)
    {
        writer.database().exec ("CREATE TABLE bulk (b BLOB)");
        writer.database().exec ("INSERT INTO bulk VALUES (zeroblob(40000000))");
    });
    const juce::File wal (databaseFile.getFullPathName() + "-wal");
    ASSERT_GT (wal.getSize(), LocalDataService::walSizeLimitBytes);
    // Created after the setup so that it captures the messages of the reset.
    const test::LogCapture log;

    service.timerCallback();
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return ! service.isResettingJournal() && service.getNumPendingResults() == 0; }));

    // The pending result is written into the fresh log after the reset, so the size is small but
    // needn't be zero.
    EXPECT_LT (wal.getSize(), 1024 * 1024) << "truncated, then only the written result";
    EXPECT_TRUE (log.contains ("AnalysisDataService:: resetting WAL...")) << log.text();
    EXPECT_TRUE (log.contains ("AnalysisDataService:: WAL was reset"));
    EXPECT_TRUE (service.isOpen());
    EXPECT_EQ (service.getNumPendingResults(), 0u);
    EXPECT_EQ (analysedFiles (*this), "1,2");
    // Reading a row shows that the service's connection still works after the reset.
    EXPECT_EQ (service.getAnalysisRow (1).fileId, 1);
}

TEST_F (AnalysisDataServiceTest, TheTickLeavesAnOversizedLogToAnotherThreadAndWritesAfterIt)
{
    addSource (1, SourceStatus::UpToDate, 1);
    addFile (1, 1);
    worker.deliver ({ resultFor (1, 1) });

    dataService->withWriter ([] (LocalDataService::WriterAccess& writer)
                             {
        writer.database().exec ("CREATE TABLE bulk (b BLOB)");
        writer.database().exec ("INSERT INTO bulk VALUES (zeroblob(40000000))"); });
    const juce::File wal (databaseFile.getFullPathName() + "-wal");

    {
        // The reset can't start while the service lock is held here.
        const juce::ScopedLock held (service.getServiceLock());
        service.timerCallback();
        EXPECT_TRUE (service.isResettingJournal());
        EXPECT_GT (wal.getSize(), LocalDataService::walSizeLimitBytes) << "the tick truncated the log itself";
        // A second tick during the reset must neither write nor wait for it to finish.
        service.timerCallback();
        EXPECT_EQ (query ("SELECT count(*) FROM files WHERE hash <> ''"), "0") << "written while the log is reset";
    }

    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return analysedFiles (*this) == "1"; }));
    EXPECT_FALSE (service.isResettingJournal());
    EXPECT_LT (wal.getSize(), 1024 * 1024);
}

TEST_F (AnalysisDataServiceTest, ACountInTheBackgroundLeavesOutTheResultsWrittenMeanwhile)
{
    addSource (1, SourceStatus::UpToDate, 4);
    for (int id = 1; id <= 4; ++id)
        addFile (id, 1);
    service.updateAnalysisStatus();
    ASSERT_EQ (library->getSource (1)->getStatus(), SourceStatus::UpToDate | SourceStatus::Analysing);

    // The count reads what was there when it started, before these two.
    service.updateAnalysisStatusInBackground();
    // These two are written after the count has begun. Its snapshot finds none analysed, so the
    // service has to add them itself to arrive at two.
    worker.deliver ({ resultFor (1, 1), resultFor (2, 1) });
    service.changeListenerCallback (&worker);
    service.timerCallback();

    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return analysedFiles (*this) == "1,2" && ! service.isUpdatingInBackground(); }));
    EXPECT_EQ (library->getSource (1)->getAnalysedCount(), 2);

    worker.deliver ({ resultFor (3, 1), resultFor (4, 1) });
    // With four of four written, the next count can clear the Analysing bit.
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return analysedFiles (*this) == "1,2,3,4"; }));
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return library->getSource (1)->getStatus() == SourceStatus::UpToDate; }));
}

} // namespace vexa

namespace vexa
{

namespace
{
    // 8,000 files in 600-byte folder paths: about 5 MB of pages, far more than
    // a small cache holds.
    void addLargeLibrary (AnalysisDataServiceTest& fixture, bool analysed)
    {
        constexpr int numFiles = 8000;
        fixture.addSource (1, SourceStatus::UpToDate, numFiles);
        // One recursive statement makes all rows, and printf repeats the x 600 times for each
        // path, so the paths alone take 8,000 x 600 = 4.8 million bytes. The analysed flag decides
        // whether the hash, length, size and date are filled in or left as for a new file.
        fixture.execute ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string (numFiles)
                      + ") INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, filesize, date_added) "
                        "SELECT i, " + (analysed ? "'h'" : "''") + ", printf('%.600c', 'x'), 1, 0, 1, 'file' || i || '.wav', "
                      + (analysed ? "10" : "-1") + ", 0, " + (analysed ? "1, '2026-01-01'" : "NULL, NULL") + " FROM n");
        // The index reads the same rows, so it has to finish first or its memory would be counted
        // with the work being measured.
        ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                                { return fixture.dataService->getSearchIndex().isComplete(); }));
    }

    // How far SQLite's memory rose while the work ran.
    sqlite3_int64 sqliteMemoryRiseDuring (const std::function<void()>& work)
    {
        sqlite3_int64 before = 0, current = 0, highest = 0;
        // The final 1 resets SQLite's high-water mark to the present use, so the later reading
        // gives the peak reached during the work. The figure covers the whole process, so other
        // SQLite activity would be counted too.
        sqlite3_status64 (SQLITE_STATUS_MEMORY_USED, &before, &highest, 1);
        work();
        sqlite3_status64 (SQLITE_STATUS_MEMORY_USED, &current, &highest, 0);
        // The peak minus the start, and not the final use, since pages freed before the work ended
        // must count as well.
        return highest - before;
    }
}

// A count or a question that reads the files once on a thread of its own
// caches few pages: whatever it caches stays resident in that thread's heap
// arena after it is freed, so SQLite's memory must rise by much less than the
// default cache of 2 MB.
TEST_F (AnalysisDataServiceTest, ACountInTheBackgroundCachesFewPagesOfALargeLibrary)
{
    addLargeLibrary (*this, false);
    const auto rise = sqliteMemoryRiseDuring ([&]
    {
        service.updateAnalysisStatusInBackground();
        // Makes sure that the count is under way; otherwise the wait below could end at once and
        // measure nothing.
        ASSERT_TRUE (service.isUpdatingInBackground());
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! service.isUpdatingInBackground(); }));
    });

    EXPECT_EQ (library->getSource (1)->getAnalysedCount(), 0);
    // Half the default cache and about a fifth of the table, so a connection that cached freely
    // would go over it.
    EXPECT_LT (rise, 1024 * 1024) << "SQLite's memory rose by " << rise << " bytes during the count";
}

TEST_F (AnalysisDataServiceTest, AskingInTheBackgroundWhetherAnythingIsLeftCachesFewPagesOfALargeLibrary)
{
    // Every file analysed, so the question reads the whole table.
    addLargeLibrary (*this, true);
    // Empty until the callback runs, which keeps "not answered yet" apart from an answer of false.
    std::optional<bool> answer;
    const auto rise = sqliteMemoryRiseDuring ([&]
    {
        service.findUnanalysedFilesInBackground ([&] (bool found) { answer = found; });
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return answer.has_value(); }));
    });

    ASSERT_TRUE (answer.has_value());
    EXPECT_FALSE (*answer);
    EXPECT_LT (rise, 1024 * 1024) << "SQLite's memory rose by " << rise << " bytes during the question";
}

// The status count and the question whether anything is left to analyse
// read the whole library: while the search index loads they wait for its
// first stage, then answer.
TEST_F (AnalysisDataServiceTest, BackgroundReadsOfTheWholeLibraryWaitForTheIndexFirstStage)
{
    addSource (1, SourceStatus::UpToDate, 3);
    addFiles (3, 1);
    auto& index = dataService->getSearchIndex();
    // The fixture's index may already be loaded, so it is stopped here and started again under
    // controlled conditions.
    index.stop();

    // While the writer is held elsewhere the index can't get through its first stage, which keeps
    // both background reads waiting.
    test::WriterHeldElsewhere writer (*dataService);
    index.start (databaseFile);
    std::optional<bool> answer;
    service.findUnanalysedFilesInBackground ([&] (bool found) { answer = found; });
    service.updateAnalysisStatusInBackground();

    // This wait is meant to time out: for 400 milliseconds neither the answer nor the count may
    // arrive.
    EXPECT_FALSE (test::runMessageLoopUntil ([&] { return answer.has_value() || ! service.isUpdatingInBackground(); }, 400));
    EXPECT_FALSE (index.isReady());

    writer.release();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return answer.has_value() && ! service.isUpdatingInBackground(); }));
    EXPECT_TRUE (*answer);
}

// Asked from another thread (an instance's start-up), the question is asked
// on the message thread, whose turns its answer takes: asked there, it raced
// the last question's answer over which question runs next.
TEST_F (AnalysisDataServiceTest, AskingWhetherAnythingIsLeftFromAnotherThreadAsksOnTheMessageThread)
{
    addSource (1, SourceStatus::UpToDate, 3);
    addFiles (3, 1);
    std::optional<bool> answer;

    // Joined before the message loop runs, so the call has returned while its question can only be
    // waiting for the message thread. That is why no search is under way on the next line.
    std::thread ([&] { service.findUnanalysedFilesInBackground ([&] (bool found) { answer = found; }); }).join();
    EXPECT_FALSE (service.isFindingUnanalysedFiles());

    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return answer.has_value(); }));
    EXPECT_TRUE (*answer);
}

// The worker reads its next batch without the service lock: over a big
// library that read takes long, and the message thread's status, counts and
// writes wait for the lock. The batch is still what it was.
TEST_F (AnalysisDataServiceTest, TheNextBatchIsReadWithoutHoldingTheServiceLock)
{
    addSource (1, SourceStatus::UpToDate);
    addFile (1, 1);
    addFile (2, 1);

    GatedFileSystem gate ("next batch");
    // Its connections opened again, through the gate.
    service.open (databaseFile, true);
    ASSERT_TRUE (service.isOpen());

    std::vector<AnalysisDataService::UnanalysedFile> files;
    std::thread reader ([&]
    {
        // The gate recognises the thread by this name, so it must be set before the first read and
        // match the name given above.
        pthread_setname_np (pthread_self(), "next batch");
        files = service.getUnanalysedFiles();
    });

    const bool entered = gate.waitUntilEntered();
    // Tried from a third thread: the reader is asleep in the gate, and the lock can be entered
    // again by its own holder, so only a different thread shows whether it is free.
    auto lockTaken = std::async (std::launch::async, [&]
    {
        const juce::ScopedLock sl (service.getServiceLock());
        return true;
    });
    const bool free = lockTaken.wait_for (std::chrono::seconds (2)) == std::future_status::ready;
    // The reader must be let go before it is joined, or the join would never return. The fatal
    // checks come after the join too, because leaving the test with a running std::thread would
    // end the process.
    gate.release();
    reader.join();
    // If the lock was held during the read, the attempt gets it only now that the reader has
    // finished.
    lockTaken.wait();

    ASSERT_TRUE (entered) << "the read never reached the database";
    EXPECT_TRUE (free) << "the service lock was held while the batch was read";
    ASSERT_EQ (files.size(), 2u);
    EXPECT_EQ (files[0].fileId, 1);
    EXPECT_EQ (files[1].fileId, 2);
}

} // namespace vexa
