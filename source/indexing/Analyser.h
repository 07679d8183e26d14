#pragma once

#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "indexing/AnalysisWorker.h"
#include "platform/MainLog.h"
#include "state/AnalysisResultListener.h"
#include "state/LibraryState.h"

#include <juce_events/juce_events.h>

#include <atomic>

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

    // Starts or resumes analysis; does nothing while it runs.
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

    LocalDataService& writer;
    MainLog& log;
    std::atomic<bool> running { false };
    juce::TimeSliceThread thread { "analysis" };
    AnalysisDataService dataService;
    AnalysisWorker worker;

    JUCE_DECLARE_NON_COPYABLE (Analyser)
};

} // namespace vexa
