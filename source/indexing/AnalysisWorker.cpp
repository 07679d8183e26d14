#include "indexing/AnalysisWorker.h"

#include "platform/lowerThreadPriority.h"

namespace vexa
{

AnalysisWorker::AnalysisWorker (juce::TimeSliceThread& t, AnalysisDataService& s, LocalDataService& w, LibraryState& l,
                                MainLog& m, bool logAnalysis)
    : thread (t), service (s), writer (w), library (l), log (m), verbose (logAnalysis)
{
    if (verbose)
        analyser.setLog (&log);

    analyser.setStopCheck ([this] { return stopping.load(); });
}

AnalysisWorker::~AnalysisWorker() = default;

void AnalysisWorker::logVerbose (const juce::String& text)
{
    if (verbose)
        log.log ("AnalysisWorker:: " + text);
}

//==============================================================================
void AnalysisWorker::queueFileFirst (int fileId, int sourceId, const juce::File& file)
{
    {
        const juce::ScopedLock sl (queueLock);
        onDemandQueue.push_front ({ file, sourceId, fileId });
    }

    thread.moveToFrontOfQueue (this);
}

bool AnalysisWorker::hasOnDemandRequests() const
{
    const juce::ScopedLock sl (queueLock);
    return ! onDemandQueue.empty();
}

void AnalysisWorker::startAnalysing()
{
    stopping = false;
    thread.addTimeSliceClient (this, 0);
}

std::vector<AnalysisResult> AnalysisWorker::takeResults()
{
    const juce::ScopedLock sl (resultLock);
    return std::exchange (results, {});
}

std::vector<AnalysisResult> AnalysisWorker::takeOnDemandResults()
{
    const juce::ScopedLock sl (onDemandResultLock);
    return std::exchange (onDemandResults, {});
}

bool AnalysisWorker::hasResults()
{
    const juce::ScopedLock sl (resultLock);
    return ! results.empty();
}

bool AnalysisWorker::hasOnDemandResults()
{
    const juce::ScopedLock sl (onDemandResultLock);
    return ! onDemandResults.empty();
}

//==============================================================================
int AnalysisWorker::useTimeSlice()
{
    if (stopping)
        return -1;

    // The analysis may wait while the user types: on the analysis thread,
    // once, in the idle class (the framework's low priority does nothing on
    // Linux). Merely lowered, a slice that had the core when a key woke the
    // message thread kept it for the rest of its time, several milliseconds.
    static thread_local const bool lowered = (idleThreadPriority(), true);
    juce::ignoreUnused (lowered);

    if (batchIsStale.exchange (false))
        batchQueue.clear();

    // The data service resets the log from its timer meanwhile; the change
    // message makes sure that timer runs.
    if (writer.lifecycle().checkJournalSize (false))
    {
        logVerbose ("write-ahead log too large, waiting");
        sendChangeMessage();
        return idleIntervalMs;
    }

    currentSource = library.getBeingAnalysedSourceId();

    if (hasOnDemandRequests())
        return analyseOnDemand();

    return analyseBatch();
}

int AnalysisWorker::analyseOnDemand()
{
    std::deque<QueueItem> requests;

    {
        const juce::ScopedLock sl (queueLock);
        std::swap (requests, onDemandQueue);
    }

    std::vector<AnalysisResult> finished;

    while (! requests.empty() && ! stopping)
    {
        const auto result = analyse (requests.front());

        if (stopping)
            break;

        finished.push_back (result);

        // The same file waiting in the batch is not measured twice.
        const auto fileId = requests.front().fileId;
        batchQueue.erase (std::remove_if (batchQueue.begin(), batchQueue.end(),
                                          [fileId] (const QueueItem& i) { return i.fileId == fileId; }),
                          batchQueue.end());
        requests.pop_front();
    }

    if (! requests.empty())
    {
        // Stopped: the requests not yet done wait for the next start.
        const juce::ScopedLock sl (queueLock);
        onDemandQueue.insert (onDemandQueue.end(), requests.begin(), requests.end());
    }

    logVerbose ("on-demand slice of " + juce::String ((int) finished.size()) + " files");

    if (! finished.empty())
    {
        {
            const juce::ScopedLock sl (service.getServiceLock());
            const juce::ScopedLock rl (onDemandResultLock);
            onDemandResults.insert (onDemandResults.end(), finished.begin(), finished.end());
        }

        sendChangeMessage();
    }

    return batchQueue.empty() ? writtenCheckMs : nextSliceMs;
}

int AnalysisWorker::analyseBatch()
{
    if (batchQueue.empty())
    {
        // A file whose result is not written yet would be offered again. Only
        // this thread makes results, so none can come before the batch is
        // read: the lock is not held over that read, which takes long over a
        // big library while the message thread waits for the lock.
        {
            const juce::ScopedLock sl (service.getServiceLock());

            if (hasResults() || hasOnDemandResults() || service.hasUnwrittenResults())
                return writtenCheckMs;
        }

        const auto files = service.getUnanalysedFiles();

        if (files.empty())
        {
            if (hasOnDemandRequests())
                return 0;

            logVerbose ("no more files to analyse");
            return -1;
        }

        for (const auto& f : files)
            batchQueue.push_back ({ f.file, f.sourceId, f.fileId });

        logVerbose ("batch of " + juce::String ((int) files.size()) + " files");
    }

    const auto count = std::min ((size_t) filesPerSlice, batchQueue.size());
    std::vector<AnalysisResult> finished;

    for (size_t i = 0; i < count && ! stopping && ! hasOnDemandRequests(); ++i)
    {
        const auto result = analyse (batchQueue.front());

        if (stopping)
            break;

        finished.push_back (result);
        batchQueue.pop_front();
    }

    logVerbose ("slice of " + juce::String ((int) finished.size()) + " files");

    if (! finished.empty())
    {
        {
            const juce::ScopedLock sl (service.getServiceLock());
            const juce::ScopedLock rl (resultLock);
            results.insert (results.end(), finished.begin(), finished.end());
        }

        sendChangeMessage();
    }

    // A request that came in during the slice is served at once.
    return hasOnDemandRequests() || ! batchQueue.empty() ? nextSliceMs : writtenCheckMs;
}

AnalysisResult AnalysisWorker::analyse (const QueueItem& item)
{
    AnalysisResult result;
    result.fileId = item.fileId;
    result.sourceId = item.sourceId;

    analyser.doAnalysis (item.file, result);

    if (item.sourceId != currentSource)
    {
        library.setCurrentAnalysisSource (item.sourceId);
        currentSource = item.sourceId;
    }

    // Tempo and loop the user set survive a new measurement.
    const auto stored = service.getAnalysisRow (item.fileId);

    if (stored.fileId == item.fileId && stored.length != -1.0)
    {
        result.tempo = stored.tempo;
        result.loop = stored.loop;
    }

    return result;
}

} // namespace vexa
