#pragma once

#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "indexing/AnalysisWorker.h"
#include "platform/MainLog.h"
#include "state/AnalysisResultListener.h"
#include "state/LibraryState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace vexa
{

class AudioLibraryItem;

// Background analysis for the whole process: the "analysis" thread, the
// worker that measures files on it and the data service that stores the
// results and hands them to listeners. One per process, given the services
// it uses. Start, stop and listener changes on the message thread.
class Analyser
{
public:
    // The marker file in the data folder that switches analysis logging on.
    static constexpr const char* logAnalysisMarker = "config/logAnalysis";
    static constexpr int stopTimeoutMs = 1000;
    static constexpr int noFilesStopTimeoutMs = 10000;

    Analyser (LocalDataService& writer, LibraryState& library, MainLog& log, const juce::File& dataFolder);
    ~Analyser();

    // Starts or resumes analysis; does nothing while it runs. Whether the
    // library has anything left to analyse is asked off the message thread,
    // and the analysis starts (or, with nothing to do, stops) on its answer.
    void startAnalysing();
    // Stops analysis with a bounded wait: the file being decoded is dropped
    // at its next block, every finished result is written.
    void stopAnalysis();

    // The file goes ahead of the batch and is analysed at once.
    void analyseItem (const AudioLibraryItem& item);
    void analyseFile (int fileId, int sourceId, const juce::File& file);

    void addResultListener (AnalysisResultListener* listener);
    void removeResultListener (AnalysisResultListener* listener);

    void openService (const juce::File& databaseFile);
    void clearQueues();
    void updateAnalysisStatus();
    // Counted off the message thread, applied on it when done.
    void updateAnalysisStatusInBackground();

    AnalysisDataService& getDataService() noexcept { return dataService; }
    bool isRunning() const noexcept { return running.load(); }

    std::atomic<bool> startingUp { false };
    bool notAaxBuild = true;

private:
    bool waitForThread (int timeoutMs);
    void checkForFiles();
    void startWorker();

    LocalDataService& writer;
    MainLog& log;
    std::atomic<bool> running { false };
    // A question of the library is out; each has its number, and only the
    // latest one's answer counts. Message thread.
    bool checkingForFiles = false;
    uint64_t filesQuestion = 0;
    juce::TimeSliceThread thread { "analysis" };
    AnalysisDataService dataService;
    AnalysisWorker worker;

    JUCE_DECLARE_NON_COPYABLE (Analyser)
};

} // namespace vexa
