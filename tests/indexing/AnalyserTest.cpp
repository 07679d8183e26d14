/*
 * Runs the library analysis end to end on a real SQLite database and generated WAV files, and
 * checks it in three places: the stored rows, the results given to a listener, and the log lines.
 * A test adds files with their rows, calls startAnalysing and then runs the message loop, through
 * which the results arrive. Rows are read by opening the database file directly, so they show what
 * was really written and not what the service still holds. The tests cover batches and slices,
 * requested files, stops and restarts, edits to keep, unusable files and an overgrown write-ahead
 * log.
 */
#include "indexing/Analyser.h"
#include "state/SourceStatus.h"
#include "support/AudioFixtures.h"
#include "support/DatabaseTestHelpers.h"
#include "support/FixtureRows.h"
#include "support/LibraryFixture.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#if defined(__linux__)
 #include "support/ProcessThreads.h"
#endif

#include <map>
#include <numeric>
#include <mutex>

namespace vexa
{

namespace
{
    // Keeps the results in the order they arrive, duplicates included, so tests can check both
    // count and order. The vector has no lock: it relies on the callbacks coming on the thread
    // that runs the message loop, which is also the one the tests read it from.
    struct RecordingListener : AnalysisResultListener
    {
        void analysisResultReceived (const AnalysisResult& result) override { received.push_back (result); }

        int timesReceived (int fileId) const
        {
            return (int) std::count_if (received.begin(), received.end(), [fileId] (auto& r) { return r.fileId == fileId; });
        }

        // Index of the first result for the file, or -1 when none has come. Callers that use it as
        // an index must have waited for that file's result first.
        int positionOf (int fileId) const
        {
            for (size_t i = 0; i < received.size(); ++i)
                if (received[i].fileId == fileId)
                    return (int) i;

            return -1;
        }

        std::vector<AnalysisResult> received;
    };

    // Reads the number that follows the prefix in each matching line, in log order:
    // "AnalysisWorker:: batch of 1 files" gives 1. The prefix must start the line, so counting
    // "slice of" lines leaves out the "on-demand slice of" ones.
    std::vector<int> countsInLines (const juce::String& log, const juce::String& prefix)
    {
        std::vector<int> counts;

        for (const auto& line : juce::StringArray::fromLines (log))
            if (line.startsWith (prefix))
                counts.push_back (line.fromFirstOccurrenceOf (prefix, false, false).getIntValue());

        return counts;
    }
}

// A real sample database with one library of generated WAV files, the writer
// open on it and the process's analysis built over it with logging on.
class AnalyserTest : public ::testing::Test
{
public:
    // The order matters: the database must exist before the source row can be added, and the
    // marker file and the source must be in place before the analyser is built and opened. The
    // listener is attached before a test can start anything, so no result is missed.
    void SetUp() override
    {
        ASSERT_TRUE (dataService->open (databaseFile, true));
        (dataFolder / Analyser::logAnalysisMarker).create();

        {
            // The braces end this direct connection before the analyser opens the same file.
            auto db = test::openDirectly (databaseFile);
            test::FixtureRows::Source source { "Library", root, SourceStatus::UpToDate, 0, 1, 0 };
            test::FixtureRows (db).addSource (source);
        }

        library.add (1, root, SourceStatus::UpToDate);

        analyser = std::make_unique<Analyser> (*dataService, *library, *mainLog, dataFolder.get());
        analyser->openService (databaseFile);
        analyser->addResultListener (&listener);
    }

    // Undoes the setup backwards. The analyser was given a reference to the data service, so it
    // has to be gone before the service is closed, and the listener is detached while the analyser
    // still exists.
    void TearDown() override
    {
        analyser->removeResultListener (&listener);
        analyser.reset();
        dataService->close();
    }

    // Writes the file and its row as a scan leaves it: no hash, size or date.
    void addFile (int id, const juce::String& name, const juce::AudioBuffer<float>& signal, double rate = 8000.0)
    {
        ASSERT_TRUE (test::writeWav (root.getChildFile ("Kicks").getChildFile (name), signal, rate));
        addRow (id, name);
    }

    // Adds the row alone. Called without addFile, it leaves a row whose file is missing or was
    // written by the test itself, which is how the unusable files are made.
    void addRow (int id, const juce::String& name)
    {
        test::FixtureRows::File row;
        row.name = name;
        row.sourceId = 1;
        row.path = "Kicks";
        row.id = id;

        auto db = test::openDirectly (databaseFile);
        test::FixtureRows (db).addUntaggedFile (row);
    }

    std::string query (const std::string& sql) const { return test::queryText (databaseFile, sql); }

    // Counts rows that are finished either way: a usable file has a hash, an unusable one has the
    // length -2 instead. Each call queries the database afresh, so it can be polled while the
    // analysis runs.
    int analysedCount() const
    {
        return std::stoi (query ("SELECT count(*) FROM files WHERE hash <> '' OR length = -2"));
    }

    // Runs the message loop while waiting, because the results are delivered through it; a plain
    // sleep would never see them. More results than asked for also satisfy it, and false means the
    // time ran out.
    bool waitForResults (size_t count, int timeoutMs)
    {
        return test::runMessageLoopUntil ([&] { return listener.received.size() >= count; }, timeoutMs);
    }

    juce::String logSinceStart() const { return logCapture.text(); }

    // This folder has to stay declared before databaseFile and root, whose initialisers use it.
    test::TempFolder folder;
    test::TempFolder dataFolder;
    juce::File databaseFile = folder / "vexa.db3";
    juce::File root = folder / "Library";
    test::ScopedEmptyLibrary library;
    juce::SharedResourcePointer<MainLog> mainLog;
    juce::SharedResourcePointer<LocalDataService> dataService;
    test::LogCapture logCapture;
    std::unique_ptr<Analyser> analyser;
    RecordingListener listener;
};

// Analyses 250 files in one go. The first 14 have hand-written expectations for names and lengths
// at the edges; the other 236 fill up the batches and are compared with the analyser's own
// functions.
TEST_F (AnalyserTest, AFullLibraryIsAnalysedInBatchesAndSlicesWithExactValues)
{
    // Lengths are chosen to be whole beats: 2000 ms is four beats at 120, 4800 ms eight at 100,
    // 3200 ms eight at 150. The "hit" files stand on both sides of the loop limits: 9599 frames is
    // no loop and 9600 (1200 ms) is, 240000 frames (30 s) is and 240001 is not. "Pad Cmin" and
    // "Lead B#m" share key 3, since B sharp and C are the same note.
    struct Expected { int id; juce::String name; int frames; bool decays; double tempo; int key; bool loop; };

    // At 8 kHz, 8 frames are one millisecond.
    std::vector<Expected> files = {
        { 1, "Deep_House_Loop_124.wav", 7742 * 8, true, 124.0, 0, true },
        { 2, "Kick_120bpm.wav", 4000, true, 120.0, 0, true },
        { 3, "Bass_Fm_A.wav", 4000, true, 120.0, 28, false },
        { 4, "Pad Cmin.wav", 4000, true, 120.0, 3, false },
        { 5, "Lead B#m.wav", 4000, true, 120.0, 3, false },
        { 6, "Admin Beat.wav", 4000, true, 120.0, 9, false },
        { 7, "Plain one.wav", 2000 * 8, false, 120.0, 0, true },
        { 8, "Plain two.wav", 4800 * 8, true, 100.0, 0, false },
        { 9, "Plain three.wav", 3200 * 8, false, 150.0, 0, true },
        { 10, "Short hit.wav", 9599, false, 0.0, 0, false },
        { 11, "Bound hit.wav", 9600, false, 100.0, 0, true },
        { 12, "Long hit.wav", 240000, false, 0.0, 0, true },
        { 13, "Longer hit.wav", 240001, false, 0.0, 0, false },
        { 14, "Silence.wav", 16000, false, 120.0, 0, true },
    };

    // Eighteen letters without a to g, so no name can be read as a note, and without m. Two of
    // them make each name unique: id 15 becomes "Noise xh.wav" and id 250 "Noise yv.wav".
    const juce::String letters ("hijklnopqrstuvwxyz");

    for (int id = 15; id <= 250; ++id)
    {
        const auto name = "Noise " + juce::String::charToString (letters[id % 18]) + letters[id / 18] + ".wav";
        // Lengths run from 1400 frames (175 ms) at id 15 to 10800 (1350 ms) at id 250, reaching
        // the 9600-frame loop limit at id 220. The tempo, key and loop given here are placeholders
        // that the checks below don't read for these ids.
        files.push_back ({ id, name, 800 + 40 * id, id % 2 == 0, 0.0, 0, false });
    }

    // The files are read back from disk, so hash and peak are compared with the samples the
    // analyser can see and not with the signal before it was written.
    std::map<int, juce::AudioBuffer<float>> decoded;

    for (auto& f : files)
    {
        const auto frames = f.frames;
        const bool silent = f.name.startsWith ("Silence");
        const auto signal = test::makeSignal (2, frames, [&] (int ch, int i)
        {
            return silent ? 0.0 : (f.decays ? test::decaying (ch, i, frames) : test::steady (ch, i));
        });
        addFile (f.id, f.name, signal);
        decoded[f.id] = test::decodeWhole (root.getChildFile ("Kicks").getChildFile (f.name));
    }

    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (250, 120000)) << listener.received.size();
    // Having all the results isn't taken as the end: the service's timer must have stopped too
    // before the log and the rows are read.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! analyser->getDataService().isTimerRunning(); }));

    const auto log = logSinceStart();
    EXPECT_EQ (countsInLines (log, "AnalysisWorker:: batch of "), (std::vector<int> { 100, 100, 50 }));
    // Slices don't reach across batches: each 100 splits into 30, 30, 30 and 10, and the last 50
    // into 30 and 20.
    EXPECT_EQ (countsInLines (log, "AnalysisWorker:: slice of "),
               (std::vector<int> { 30, 30, 30, 10, 30, 30, 30, 10, 30, 20 }));

    for (const auto& f : files)
    {
        EXPECT_EQ (listener.timesReceived (f.id), 1) << f.name;
        const auto& whole = decoded[f.id];
        const auto row = query ("SELECT files.hash, files.length, files.loop, sm.tempo, sm.key, sm.peak_level, files.filesize "
                                "FROM files JOIN sample_meta AS sm ON sm.id = files.id WHERE files.id = "
                                + std::to_string (f.id));
        const auto fields = juce::StringArray::fromTokens (juce::String (row), "|", "");
        // Seven columns joined by "|". The assertion stops the test here if the row is missing,
        // before the fields are read by index.
        ASSERT_EQ (fields.size(), 7) << f.name;

        EXPECT_EQ (fields[0], juce::String (test::contentHash (whole))) << f.name;
        // Lengths are stored in milliseconds, so frames at 8 kHz are divided by 8: the 9599-frame
        // file must give 1199.875, not a rounded value.
        EXPECT_DOUBLE_EQ (fields[1].getDoubleValue(), f.frames / 8.0) << f.name;
        EXPECT_DOUBLE_EQ (fields[5].getDoubleValue(), test::peakOf (whole)) << f.name;
        EXPECT_EQ (fields[6].getLargeIntValue(), root.getChildFile ("Kicks").getChildFile (f.name).getSize());

        if (f.id > 14)
        {
            // Names without numbers or notes: the tempo comes from the length.
            auto expected = AnalysisResult();
            // The length has to be set before the tempo is asked for, because these names hold no
            // tempo and it is then worked out from the length in this result.
            expected.length = f.frames / 8.0;
            AudioFileAnalyser::tempoFromFileName (f.name, expected);
            AudioFileAnalyser::detectLoop (f.name, whole, expected);
            EXPECT_NEAR (fields[3].getDoubleValue(), expected.tempo, 1e-9) << f.name;
            EXPECT_EQ (fields[2] == "1", expected.loop) << f.name;
            EXPECT_EQ (fields[4].getIntValue(), 0) << f.name;
            continue;
        }

        EXPECT_EQ (fields[2] == "1", f.loop) << f.name;
        EXPECT_EQ (fields[4].getIntValue(), f.key) << f.name;

        // A tempo of 0 in the table means that no tempo is claimed for that file, not that 0 is
        // expected.
        if (f.tempo > 0.0)
        {
            EXPECT_NEAR (fields[3].getDoubleValue(), f.tempo, 1e-9) << f.name;
        }
    }

    EXPECT_EQ (analysedCount(), 250);
    EXPECT_FALSE (analyser->getDataService().hasUnanalysedFiles());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return logSinceStart().contains ("AnalysisWorker:: no more files"); }));
}

// With batches of 100, file 200 would normally come last, at position 199. Asking for it after the
// first result must bring it forward, and it must not be analysed again when its own batch comes.
TEST_F (AnalyserTest, ARequestedFileIsAnalysedAndWrittenAheadOfTheBatch)
{
    constexpr int count = 200;
    const auto nameOf = [] (int id)
    { return "Hit " + juce::String::charToString ((juce::juce_wchar) ('h' + id % 18)) + juce::String (id * 1000) + ".wav"; };

    for (int id = 1; id <= count; ++id)
        addFile (id, nameOf (id), test::makeSignal (1, 2000, [] (int ch, int i) { return test::steady (ch, i); }));

    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (1, 30000));

    {
        // The worker waits at its next file meanwhile, and no next batch is
        // fetched: the last file of the second batch is still to come.
        const juce::ScopedLock held (analyser->getDataService().getServiceLock());
        analyser->analyseFile (count, 1, root.getChildFile ("Kicks").getChildFile (nameOf (count)));
    }

    ASSERT_TRUE (waitForResults (count, 60000)) << listener.received.size();
    // The limit is one batch plus one slice, 100 + 30 with the sizes seen in the first test: the
    // request may have to wait for work already under way, but not for the whole second batch.
    EXPECT_LT (listener.positionOf (count), AnalysisDataService::unanalysedBatchSize + AnalysisWorker::filesPerSlice)
        << "ahead of the files of the batch not yet begun";

    for (int id = 1; id <= count; ++id)
        EXPECT_EQ (listener.timesReceived (id), 1) << id;

    const auto log = logSinceStart();
    EXPECT_EQ (countsInLines (log, "AnalysisWorker:: on-demand slice of "), (std::vector<int> { 1 }));
    const auto slices = countsInLines (log, "AnalysisWorker:: slice of ");
    // The 199 other files make up the ordinary slices. A sum of 200 would mean that the requested
    // file was taken a second time with its batch.
    EXPECT_EQ (std::accumulate (slices.begin(), slices.end(), 0), count - 1) << "the requested file leaves the batch";
}

#if defined(__linux__)
// The analysis runs in the idle class: a key or a paint waking the message
// thread takes the core at once. Merely lowered, the slice that held the core
// kept it for the rest of its time, several milliseconds.
TEST_F (AnalyserTest, TheAnalysisThreadRunsInTheIdleClass)
{
    // Forty files leave the thread with work to do after the first result, so it is still there
    // when it is looked up by name.
    for (int id = 1; id <= 40; ++id)
        addFile (id, "Hit " + juce::String (id) + ".wav", test::makeSignal (1, 2000, [] (int ch, int i) { return test::steady (ch, i); }));

    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (1, 30000));

    EXPECT_EQ (test::schedulingClassOfThread ("analysis"), SCHED_IDLE);
    ASSERT_TRUE (waitForResults (40, 60000));
}
#endif

// Stops the analysis again and again while 240 files go through, and checks after each stop that
// the database and the listener agree and that nothing moves until the next start.
TEST_F (AnalyserTest, StopsAndStartsAmidBatchesLoseNothingAndWriteNothingTwice)
{
    constexpr int count = 240;

    for (int id = 1; id <= count; ++id)
        addFile (id, "Pause " + juce::String::charToString ((juce::juce_wchar) ('h' + id % 18)) + juce::String (id) + ".wav",
                 test::makeSignal (1, 4000, [] (int ch, int i) { return test::decaying (ch, i, 4000); }));

    // Each round has to add at least one written result or its wait fails. The cap of 99 rounds
    // keeps the loop finite; if files are left over then, the count after the loop fails.
    for (int round = 1; analysedCount() < count && round < 100; ++round)
    {
        const auto before = analysedCount();
        analyser->startAnalysing();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedCount() > before || analysedCount() == count; }, 30000));
        analyser->stopAnalysis();

        // Paused: every finished result is written, nothing waits to be
        // written later, and nothing is written until the next start.
        ASSERT_TRUE (test::flushMessages());
        EXPECT_FALSE (analyser->getDataService().isTimerRunning());
        EXPECT_EQ (analyser->getDataService().getNumPendingResults(), 0u);
        const auto stopped = analysedCount();
        // Gives a leftover timer or worker time to act, and the flush then delivers whatever it
        // posted. Without both, a late write could go unnoticed.
        juce::Thread::sleep (60);
        ASSERT_TRUE (test::flushMessages());
        EXPECT_EQ (analysedCount(), stopped) << "round " << round;
        // Both counts are totals over all rounds so far, so a result lost or delivered twice in an
        // earlier round would show here too.
        EXPECT_EQ ((int) listener.received.size(), stopped) << "each written result reaches the views once";
    }

    ASSERT_EQ (analysedCount(), count);

    for (int id = 1; id <= count; ++id)
        EXPECT_EQ (listener.timesReceived (id), 1) << id;
}

// The eight files fit in one slice. The stop lands in the fifth, so three kinds must be told
// apart: four finished, one half decoded and three not begun.
TEST_F (AnalyserTest, AStopIsBoundedKeepsFinishedResultsAndDropsTheFileInProgress)
{
    const auto shortSignal = test::makeSignal (2, 4000, [] (int ch, int i) { return test::steady (ch, i); });

    for (int id = 1; id <= 4; ++id)
        addFile (id, "Short " + juce::String::charToString ((juce::juce_wchar) ('h' + id)) + ".wav", shortSignal);

    // Long enough that the stop lands while it is decoded.
    const auto longName = juce::String ("Very long take.wav");
    // Ten minutes of stereo at 48 kHz, 28.8 million frames.
    addFile (5, longName, test::makeSignal (2, 48000 * 600, [] (int ch, int i) { return test::steady (ch, i); }), 48000.0);

    for (int id = 6; id <= 8; ++id)
        addFile (id, "Tail " + juce::String::charToString ((juce::juce_wchar) ('h' + id)) + ".wav", shortSignal);

    analyser->startAnalysing();
    // The worker logs the path when it begins a file, so this line shows that files 1 to 4 are
    // done and the long one has started.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return logSinceStart().contains ("analysing " + root.getChildFile ("Kicks").getChildFile (longName).getFullPathName()); }, 30000));

    const auto before = juce::Time::getMillisecondCounter();
    analyser->stopAnalysis();
    // Unsigned subtraction gives the right span even if the millisecond counter wraps between the
    // two readings.
    const auto stopMs = juce::Time::getMillisecondCounter() - before;

    EXPECT_LT (stopMs, (juce::uint32) Analyser::stopTimeoutMs) << "the decode ended at its next block";
    EXPECT_FALSE (analyser->isRunning());
    // The inner query sorts the ids because group_concat promises no order of its own.
    EXPECT_EQ (query ("SELECT group_concat(id) FROM (SELECT id FROM files WHERE hash <> '' ORDER BY id)"), "1,2,3,4")
        << "every finished result written at the stop, the long file dropped unfinished";
    // Whatever was posted before the stop arrives; after it nothing may be
    // left to write it later.
    ASSERT_TRUE (test::flushMessages());
    EXPECT_FALSE (analyser->getDataService().isTimerRunning());
    EXPECT_EQ (analysedCount(), 4) << "nothing is written after the stop";

    // The restart has to take up the dropped file and the three after it, and must not repeat the
    // first four: eight results in all, one for each id.
    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (8, 60000));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedCount() == 8; }));

    for (int id = 1; id <= 8; ++id)
        EXPECT_EQ (listener.timesReceived (id), 1) << id;
}

// The values in an existing sample_meta row win over what the analysis finds, in the database and
// in the result sent to the listener.
TEST_F (AnalyserTest, TempoAndLoopTheUserSetSurviveANewAnalysis)
{
    // Both files hold the same decaying 2000 ms signal, which analyses to tempo 120 and no loop.
    // The edited row says 97.5 and loop, so values that were kept can't be mistaken for new ones.
    addFile (1, "Edited hit.wav", test::makeSignal (1, 16000, [] (int ch, int i) { return test::decaying (ch, i, 16000); }));
    addFile (2, "Fresh hit.wav", test::makeSignal (1, 16000, [] (int ch, int i) { return test::decaying (ch, i, 16000); }));
    // Analysed before, tempo and loop edited, then the hash cleared.
    test::openDirectly (databaseFile).exec ("INSERT INTO sample_meta (id, tempo, key, length, loop, peak_level) "
                                            "VALUES (1, 97.5, 0, 2000, 1, 0.5)");

    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (2, 30000));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedCount() == 2; }));

    EXPECT_EQ (query ("SELECT sm.tempo, files.loop, sm.loop FROM files JOIN sample_meta AS sm ON sm.id = files.id WHERE files.id = 1"),
               "97.5|1|1");
    EXPECT_EQ (query ("SELECT sm.tempo, files.loop FROM files JOIN sample_meta AS sm ON sm.id = files.id WHERE files.id = 2"),
               "120.0|0");
    EXPECT_EQ (listener.received[(size_t) listener.positionOf (1)].tempo, 97.5);
    EXPECT_TRUE (listener.received[(size_t) listener.positionOf (1)].loop);
}

// Text, an empty file and a missing file must each end with a stored verdict. A row left without
// one would be offered again at every start.
TEST_F (AnalyserTest, UnusableFilesAreStoredAsSuchAndNeverOfferedAgain)
{
    addFile (1, "Good.wav", test::makeSignal (1, 8000, [] (int ch, int i) { return test::steady (ch, i); }));
    root.getChildFile ("Kicks/Text.wav").replaceWithText ("not audio");
    addRow (2, "Text.wav");
    root.getChildFile ("Kicks/Empty.wav").create();
    addRow (3, "Empty.wav");
    addRow (4, "Gone.wav");

    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (4, 30000));
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return analysedCount() == 4; }));

    // 8000 frames at 8 kHz are 1000 ms; the three unusable files get -2 in place of a length.
    EXPECT_EQ (query ("SELECT group_concat(length) FROM (SELECT length FROM files ORDER BY id)"), "1000,-2,-2,-2");
    EXPECT_FALSE (analyser->getDataService().hasUnanalysedFiles());
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return logSinceStart().contains ("AnalysisWorker:: no more files"); }));

    // A new start asks the database again and must find nothing to do, which shows that -2 counts
    // as analysed.
    analyser->stopAnalysis();
    analyser->startAnalysing();
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return logSinceStart().contains ("Analyser:: No files for analysis"); }));
    EXPECT_FALSE (analyser->isRunning());
}

// The library is asked off the message thread: the start returns before the
// answer, which the message loop then brings.
TEST_F (AnalyserTest, StartingTwiceStartsOnceAndAnEmptyLibraryStopsOnTheAnswer)
{
    analyser->startAnalysing();
    EXPECT_FALSE (logSinceStart().contains ("Analyser:: No files for analysis")) << "answered on the calling thread";
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return logSinceStart().contains ("Analyser:: No files for analysis"); }));
    EXPECT_FALSE (analyser->isRunning());

    // A start while the question is out asks again: the file added between
    // the two is found, whichever answer the first query would have given.
    analyser->startAnalysing();
    addFile (1, "One.wav", test::makeSignal (1, 8000, [] (int ch, int i) { return test::steady (ch, i); }));
    analyser->startAnalysing();
    analyser->startAnalysing();
    // Already true here, although the message loop hasn't run since the start: a start counts as
    // running while its question is still out.
    EXPECT_TRUE (analyser->isRunning());
    ASSERT_TRUE (waitForResults (1, 30000));
    // Checked first because the comparison below also holds when the line was never logged, both
    // searches then giving -1. After that, equal first and last positions mean exactly one thread
    // start.
    EXPECT_NE (logSinceStart().indexOf ("Analyser:: Starting analysis thread"), -1);
    EXPECT_EQ (logSinceStart().indexOf ("Analyser:: Starting analysis thread"),
               logSinceStart().lastIndexOf ("Analyser:: Starting analysis thread"));
}

TEST_F (AnalyserTest, AStopWhileTheLibraryIsAskedDropsTheAnswer)
{
    // There must be a file to find, or no thread would start anyway and the test would show
    // nothing about the stop.
    addFile (1, "One.wav", test::makeSignal (1, 8000, [] (int ch, int i) { return test::steady (ch, i); }));
    analyser->startAnalysing();
    analyser->stopAnalysis();
    EXPECT_FALSE (analyser->isRunning());
    // Waits until the query is over; only then does the missing log line mean that the answer was
    // dropped and not that it is still to come.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! analyser->getDataService().isFindingUnanalysedFiles(); }));
    EXPECT_FALSE (logSinceStart().contains ("Analyser:: Starting analysis thread"));
    EXPECT_FALSE (analyser->isRunning());

    // The dropped answer must not block a later start.
    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (1, 30000));
}

TEST_F (AnalyserTest, AnOversizedLogPausesAnalysisUntilItIsReset)
{
    addFile (1, "One.wav", test::makeSignal (1, 8000, [] (int ch, int i) { return test::steady (ch, i); }));
    // The 40 MB blob is written through the service's own writer and swells the write-ahead log
    // past the limit. The size check that follows confirms this before the analysis starts.
    dataService->withWriter ([] (LocalDataService::WriterAccess& writer)
    {
        writer.database().exec ("CREATE TABLE bulk (b BLOB)");
        writer.database().exec ("INSERT INTO bulk VALUES (zeroblob(40000000))");
    });
    // SQLite keeps the write-ahead log beside the database, under the same name with "-wal" added.
    const juce::File wal (databaseFile.getFullPathName() + "-wal");
    ASSERT_GT (wal.getSize(), LocalDataService::walSizeLimitBytes);

    analyser->startAnalysing();
    ASSERT_TRUE (waitForResults (1, 30000));

    const auto log = logSinceStart();
    EXPECT_TRUE (log.contains ("AnalysisWorker:: write-ahead log too large, waiting"));
    EXPECT_LT (log.indexOf ("AnalysisDataService:: WAL was reset"), log.indexOf ("AnalysisWorker:: batch of 1 files"));
    // A checkpoint normally leaves the log file at its size for reuse, so less than 1 MiB after 40
    // MB shows that the file itself was cut down.
    EXPECT_LT (wal.getSize(), 1024 * 1024);
}

} // namespace vexa
