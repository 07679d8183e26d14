#pragma once

#include "database/AnalysisDataService.h"
#include "database/AnalysisResultSource.h"
#include "database/LocalDataService.h"
#include "indexing/AudioFileAnalyser.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <vector>

namespace vexa
{

// Analyses library files on the "analysis" thread: batches of unanalysed
// files from the data service, 30 per slice, and files asked for on demand
// ahead of them. Files are decoded with no service lock held; the data
// service's lock is taken only to hand finished results over and to fetch a
// batch. The data service takes the results on the message thread. While a
// batch lasts the slices follow each other at once, and a batch done waits
// only until its results are written, so the thread, not the write timer,
// sets the pace.
class AnalysisWorker : public juce::TimeSliceClient,
                       public juce::ChangeBroadcaster,
                       public AnalysisResultSource
{
public:
    struct QueueItem
    {
        juce::File file;
        int sourceId = 0;
        int fileId = -1;
    };

    AnalysisWorker (juce::TimeSliceThread& thread, AnalysisDataService& service, LocalDataService& writer,
                    LibraryState& library, MainLog& log, bool logAnalysis);
    ~AnalysisWorker() override;

    static constexpr int idleIntervalMs = 1200;
    static constexpr int filesPerSlice = 30;
    // The next slice of a batch begins at once; a finished batch looks this
    // often whether its results are written, before fetching the next.
    static constexpr int nextSliceMs = 0;
    static constexpr int writtenCheckMs = 10;

    int useTimeSlice() override;

    // Message thread. The request goes to the front of the on-demand queue
    // and the thread is woken at once when the worker is registered.
    void queueFileFirst (int fileId, int sourceId, const juce::File& file);
    bool hasOnDemandRequests() const;

    // Registers the worker with the thread, its first slice due at once.
    void startAnalysing();
    // Asks the slice in progress to end at its next block; the file being
    // decoded is dropped, finished results are kept for the data service.
    void requestStop() noexcept { stopping = true; }
    // The batch is fetched again from the database at the next slice.
    void forgetBatch() noexcept { batchIsStale = true; }

    std::vector<AnalysisResult> takeResults() override;
    std::vector<AnalysisResult> takeOnDemandResults() override;
    bool hasResults() override;
    bool hasOnDemandResults() override;

private:
    AnalysisResult analyse (const QueueItem& item);
    int analyseOnDemand();
    int analyseBatch();
    void logVerbose (const juce::String& text);

    juce::TimeSliceThread& thread;
    AnalysisDataService& service;
    LocalDataService& writer;
    LibraryState& library;
    MainLog& log;
    const bool verbose;

    AudioFileAnalyser analyser;
    std::atomic<bool> stopping { false };
    std::atomic<bool> batchIsStale { false };
    int currentSource = LibraryState::noAnalysisSource;

    // Touched by the analysis thread only.
    std::deque<QueueItem> batchQueue;

    juce::CriticalSection resultLock, queueLock, onDemandResultLock;
    std::deque<QueueItem> onDemandQueue;                            // queueLock
    std::vector<AnalysisResult> results;                            // resultLock
    std::vector<AnalysisResult> onDemandResults;                    // onDemandResultLock

    JUCE_DECLARE_NON_COPYABLE (AnalysisWorker)
};

} // namespace vexa
