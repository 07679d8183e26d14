#pragma once

#include "state/AnalysisResult.h"
#include "database/LocalDataService.h"
#include "database/AnalysisResultSource.h"
#include "database/WriteTickBudget.h"
#include "state/AnalysisResultListener.h"
#include "state/LibraryState.h"
#include "platform/AsyncBroadcaster.h"
#include "platform/LatestAnswerThread.h"
#include "platform/MainLog.h"
#include "platform/SingleJobThread.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vexa
{

// The database side of background analysis: tells the analysis which files
// still need it, reads stored analysis values on its own read-only
// connection, writes the worker's results through the writer (each tick as
// many as fit in its budget, in one transaction, on-demand results first and
// each list last record first),
// hands each written result to its listeners on the message thread and moves
// libraries between Analysing and Up To Date. One per process, owned by the
// analysis controller. Writing, the timer and the change callback run on the
// message thread; the queries may run on the "analysis" thread.
class AnalysisDataService : public juce::ChangeListener,
                            public juce::Timer,
                            public AsyncBroadcaster<AnalysisResultListener>
{
public:
    // A file the analysis still has to measure.
    struct UnanalysedFile
    {
        juce::File file;
        int sourceId = 0;
        int fileId = -1;
    };

    static constexpr int writePeriodMs = 50;
    // While results a tick had no room for wait: the writes keep up with the
    // analysis in short ticks rather than wait a whole period.
    static constexpr int backlogPeriodMs = 5;
    static constexpr int unanalysedBatchSize = 100;
    static constexpr int busyTimeoutMs = 100;
    // A tick's writes, commit included, end within this; with what comes
    // before and after them it stays well within 2 ms of the message thread,
    // with room for a disk or a core that holds one write up for a millisecond.
    static constexpr double defaultWriteBudgetMs = 0.5;

    // Results are written through the writer; the library register names the
    // files and holds the sources' statuses.
    AnalysisDataService (LocalDataService& writer, LibraryState& libraryState, MainLog& log);
    ~AnalysisDataService() override;

    void open (const juce::File& databaseFile, bool clearPending);
    void close();
    bool isOpen() const;

    void setAnalyser (AnalysisResultSource* worker);
    void setVerboseLog (bool shouldLog) noexcept { verboseLog = shouldLog; }
    // How long a tick's or change callback's writes may take, commit
    // included (the first result is always written); 0 writes one result each.
    void setWriteBudgetMs (double ms) noexcept { writeBudgetMs = ms; }

    // A search just answered paints next: writes wait until ms from now, so
    // the user's frame is not held behind a tick, but never longer in a row
    // than maxWriteHoldMs, so typing on and on still lets results through.
    // Message thread.
    void holdWritesFor (double ms);
    static constexpr double searchWriteHoldMs = 20.0;
    static constexpr double maxWriteHoldMs = 100.0;

    bool hasUnanalysedFiles();
    // The same question on a thread and read-only connection of its own: a
    // library's worth of rows is no wait for the message thread. The answer
    // comes on the message thread, from a query started after the latest
    // call (a call while one runs asks again after it); a query that fails
    // answers yes, and the analysis looks for itself. Any thread: a call from
    // another (the instance's start-up) is asked on the message thread.
    void findUnanalysedFilesInBackground (std::function<void (bool found)> answer);
    bool isFindingUnanalysedFiles() const noexcept { return unanalysedCheck.isBusy(); }
    std::vector<UnanalysedFile> getUnanalysedFiles();
    AnalysisResult getAnalysisRow (int fileId);

    // Counts what each library has left to analyse and moves the libraries
    // between Analysing and Up To Date. Message thread.
    void updateAnalysisStatus();
    // The same update with the counting on a thread of its own: the message
    // thread only starts it and applies its result. One runs at a time; a
    // request meanwhile runs again after it.
    void updateAnalysisStatusInBackground();
    bool isUpdatingInBackground() const noexcept { return countingInBackground; }
    bool checkCompletedSources();
    bool isJournalTooLarge();

    void startWriting();
    // Writes every finished result now (each exactly once) and stops the
    // timer; a result the database refuses stays for the timer to retry.
    void stopWriting();

    // Whether results are taken from the worker but not yet written.
    // The worker asks under the service lock before fetching a new batch, so
    // no file is offered again while its result waits (the worker makes
    // every result: once none waits, none can until it reads the batch).
    bool hasUnwrittenResults() const;

    // Whether an oversized write-ahead log is being reset off the message
    // thread; the ticks write nothing meanwhile.
    bool isResettingJournal() const noexcept { return resettingJournal; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    // Each writes one pending result and returns whether its list is then empty.
    bool writeNextResult();
    bool writeNextOnDemandResult();
    void countWrittenResult (const AnalysisResult& result);
    // The same for the results of one write, with at most one status pass.
    void countWrittenResults (const std::vector<AnalysisResult>& results);

    // The lock that serialises the read-only connection, the per-library
    // counts, the hand-over of results and their writes. Never held while a
    // file is decoded.
    juce::CriticalSection& getServiceLock() noexcept { return serviceLock; }

    size_t getNumPendingResults() const;
    size_t getNumPendingOnDemandResults() const;

private:
    bool writeNext (std::vector<AnalysisResult>& list);
    // Writes pending results, on-demand ones first, in one transaction until
    // the budget is spent (none: every one); false when the service lock was
    // busy or the database refused the first.
    bool writeBatch (std::optional<double> budgetMs);
    void openConnection (const juce::File& databaseFile);
    void closeConnection();
    void applyAnalysisStatus (std::map<int, int> counts);
    void startJournalReset();
    // Interrupts and joins the background job; what it would have told is dropped.
    void stopBackground();
    // Moves the worker's finished results here; false when the lock is busy.
    bool takeFromWorker();
    bool hasAnythingToWrite() const;
    // Keeps the timer running, sooner while taken results wait.
    void scheduleNextTick();
    // True while writes are held: the timer is set for the hold's end.
    bool deferForHold();
    void prepareStatements();
    void prepareUnanalysedStatement (size_t numExcludedSources);
    void bindUnanalysedQuery (int limit, const std::vector<int>& excludedSources);
    static juce::String unanalysedSql (size_t numExcludedSources);
    static void bindUnanalysed (SQLite::Statement& statement, int limit, const std::vector<int>& excludedSources);
    void logVerbose (const juce::String& text);
    void logLine (const juce::String& text);
    static juce::String describeStatus (int status);

    mutable juce::CriticalSection serviceLock;
    bool verboseLog = false;
    double writeBudgetMs = defaultWriteBudgetMs;
    double writesHeldUntilMs = 0.0, firstHeldTickMs = -1.0;
    WriteTickBudget tickBudget;
    // A status pass the written results asked for, run after the tick.
    bool statusPassPosted = false;
    std::map<int, int> unanalysedCounts;
    std::unique_ptr<SQLite::Database> connection;
    std::atomic<bool> connectionOpen { false };
    std::unique_ptr<SQLite::Statement> unanalysedStatement, countsStatement, analysisRowStatement;
    size_t unanalysedStatementExclusions = 0;
    // The worker's next batch, read apart from the service lock.
    std::mutex batchLock;
    std::unique_ptr<SQLite::Database> batchConnection;
    std::unique_ptr<SQLite::Statement> batchStatement;
    size_t batchStatementExclusions = 0;
    LocalDataService& dataService;
    LibraryState& libraryState;
    MainLog& log;
    AnalysisResultSource* analyser = nullptr;
    std::vector<AnalysisResult> pendingResults, pendingOnDemandResults;

    // Results written since a background count began, which it leaves out.
    std::map<int, int> writtenSinceSnapshot;

    // The log reset, which holds the service lock; message thread.
    SingleJobThread background;
    // The background count, which only reads and may wait while the user
    // types; never runs beside a reset. Message thread.
    SingleJobThread counting { SingleJobThread::Priority::lowered };
    bool aBackgroundJobRuns() const noexcept { return counting.isBusy() || background.isBusy(); }
    uint64_t backgroundJob = 0;
    bool countingInBackground = false, recountAgain = false, resettingJournal = false, journalResetWanted = false;
    std::shared_ptr<SQLite::Database> countingConnection;
    // The background count's own read-only connection, opened and closed
    // with the service's; used by one count at a time.
    std::shared_ptr<SQLite::Database> snapshotConnection;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    // The background question whether anything is left to analyse. Last, so
    // that its job ends before anything it reads goes. It reads only, and may
    // wait while the user types.
    LatestAnswerThread unanalysedCheck { SingleJobThread::Priority::lowered };

    JUCE_DECLARE_NON_COPYABLE (AnalysisDataService)
};

} // namespace vexa
