/*
 * Finds files that still need analysis, counts them per source and writes finished results in
 * short portions. Results move from the analyser through takeFromWorker into two pending lists;
 * writeBatch stores them through dataService, then counts them and posts them to the listeners.
 * The connections opened here are read-only. serviceLock guards the pending lists and the main
 * connection, batchLock the separate connection that fetches files to analyse. A background count
 * reports through the message thread, and its answer is dropped if the service is gone or the job
 * number has moved on.
 */
#include "database/AnalysisDataService.h"
#include "database/ScanPageCache.h"
#include "database/StoppableRead.h"

#include "database/StorageHelpers.h"
#include "state/DownloadStatus.h"
#include "state/SourceStatus.h"

#include <sqlite3.h>

#include <cmath>

namespace vexa
{

namespace
{
    const char* const unanalysedCondition = storage::unanalysedFileCondition;

    // The LEFT JOIN keeps files without a sample_meta row, whose sm columns are then null. A
    // source with nothing to analyse yields no row at all, so it is absent from the result instead
    // of having a zero.
    const std::string countsQuery = std::string ("SELECT source_id, count(files.id) FROM files LEFT JOIN sample_meta AS sm "
                                                 "ON sm.id = files.id WHERE ")
                                    + unanalysedCondition + " GROUP BY source_id";

    const char* const analysisRowQuery =
        "SELECT sm.loop, sm.length, sm.tempo, sm.key, files.filesize, files.date_added, sm.peak_level FROM "
        "sample_meta AS sm JOIN files ON sm.id = files.id WHERE sm.id=:ID";

    // Used both for writing the SQL and for binding, so the names agree: index 2 gives :SOURCE2.
    juce::String excludedSourceParameter (size_t index)
    {
        return ":SOURCE" + juce::String ((int) index);
    }
}

AnalysisDataService::AnalysisDataService (LocalDataService& writer, LibraryState& libraryStateToUse, MainLog& logToUse)
    : dataService (writer), libraryState (libraryStateToUse), log (logToUse)
{
}

AnalysisDataService::~AnalysisDataService()
{
    // The timer stops first so that no new tick begins. Dropping the alive token then turns
    // messages already queued into no-ops, and close waits for the background work before the
    // members go.
    stopTimer();
    alive.reset();
    close();
}

void AnalysisDataService::logLine (const juce::String& text)
{
    log.log ("AnalysisDataService:: " + text);
}

void AnalysisDataService::logVerbose (const juce::String& text)
{
    if (verboseLog)
        logLine (text);
}

//==============================================================================
void AnalysisDataService::open (const juce::File& databaseFile, bool clearPending)
{
    // Done before taking the lock: a log reset holds the service lock, and waiting for background
    // work while holding it here could block both sides for good.
    stopBackground();
    const juce::ScopedLock sl (serviceLock);
    logLine ("open");

    if (connection != nullptr)
    {
        logLine (" DB is already open");
        closeConnection();
    }

    // Otherwise unwritten results survive the reopening and go to the newly opened database.
    if (clearPending)
        pendingResults.clear();

    openConnection (databaseFile);
}

void AnalysisDataService::openConnection (const juce::File& databaseFile)
{
    // open already holds this lock; a juce::CriticalSection may be entered again by the same
    // thread.
    const juce::ScopedLock sl (serviceLock);

    try
    {
        connection = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(),
                                                         SQLite::OPEN_READONLY, busyTimeoutMs);
        // Opened here rather than in the write tick that first needs a count.
        snapshotConnection = std::make_shared<SQLite::Database> (databaseFile.getFullPathName().toStdString(),
                                                                 SQLite::OPEN_READONLY, busyTimeoutMs);
        keepScanPageCacheSmall (*snapshotConnection);
        prepareStatements();
        // Set last, so isOpen turns true only when both connections and the statements are ready.
        // A failure on the way closes whatever was opened.
        connectionOpen = true;
    }
    catch (const std::exception& e)
    {
        logLine ("open failed: " + juce::String (e.what()));
        closeConnection();
    }
}

void AnalysisDataService::prepareStatements()
{
    countsStatement = std::make_unique<SQLite::Statement> (*connection, countsQuery);
    analysisRowStatement = std::make_unique<SQLite::Statement> (*connection, analysisRowQuery);
    prepareUnanalysedStatement (0);
}

// For two excluded ids the clause reads AND source_id NOT IN (:SOURCE0, :SOURCE1); for none it is
// left out. Limit, remote status and ids are bound later by bindUnanalysed.
juce::String AnalysisDataService::unanalysedSql (size_t numExcludedSources)
{
    // The excluded libraries are bound, one named parameter per id.
    juce::String sql = "SELECT files.id, source_id, path, name, sm.peak_level FROM files LEFT JOIN sample_meta AS sm "
                       "ON sm.id = files.id WHERE ";
    sql << unanalysedCondition;

    if (numExcludedSources > 0)
    {
        juce::StringArray parameters;

        for (size_t i = 0; i < numExcludedSources; ++i)
            parameters.add (excludedSourceParameter (i));

        sql << " AND source_id NOT IN (" << parameters.joinIntoString (", ") << ")";
    }

    sql << " ORDER BY source_id LIMIT :LIMITAMOUNT";
    return sql;
}

// The number of parameters is part of the SQL, so a different number of exclusions needs a new
// statement, while other ids in the same number only need binding again.
void AnalysisDataService::prepareUnanalysedStatement (size_t numExcludedSources)
{
    unanalysedStatement = std::make_unique<SQLite::Statement> (*connection, unanalysedSql (numExcludedSources).toStdString());
    unanalysedStatementExclusions = numExcludedSources;
}

void AnalysisDataService::close()
{
    stopBackground();
    closeConnection();
}

void AnalysisDataService::stopBackground()
{
    // A new job number makes an answer already queued by the old count stale, so it cannot act
    // after this method.
    ++backgroundJob;

    if (countingConnection != nullptr)
        sqlite3_interrupt (countingConnection->getHandle());

    // Both are told to stop before either is waited for, so they wind down at the same time.
    counting.stop();
    background.stop();
    counting.finish();
    background.finish();
    countingConnection.reset();
    // Cleared here because the stale answer returns before it would reset these flags itself.
    countingInBackground = resettingJournal = recountAgain = journalResetWanted = false;
}

void AnalysisDataService::closeConnection()
{
    const juce::ScopedLock sl (serviceLock);
    // Turned off first, since isOpen reads it without the lock.
    connectionOpen = false;
    {
        // Taken inside the service lock, so it waits for a batch query in progress.
        // getUnanalysedFiles gives the service lock back before taking this one; nesting them the
        // other way round there could deadlock.
        const std::lock_guard<std::mutex> hold (batchLock);
        // In each group the statements go before their connection, because SQLite does not close a
        // connection that still has unfinalised statements.
        batchStatement.reset();
        batchConnection.reset();
    }
    snapshotConnection.reset();
    unanalysedStatement.reset();
    countsStatement.reset();
    analysisRowStatement.reset();
    connection.reset();
}

bool AnalysisDataService::isOpen() const
{
    return connectionOpen.load();
}

void AnalysisDataService::setAnalyser (AnalysisResultSource* worker)
{
    logLine ("setAnalyser");
    analyser = worker;
}

//==============================================================================
void AnalysisDataService::bindUnanalysed (SQLite::Statement& statement, int limit, const std::vector<int>& excludedSources)
{
    // SQLite refuses to bind to a statement that is part-way through its rows, so it is reset
    // first. It must have been prepared for exactly this number of exclusions.
    statement.reset();
    statement.clearBindings();

    for (size_t i = 0; i < excludedSources.size(); ++i)
        statement.bind (excludedSourceParameter (i).toStdString(), excludedSources[i]);

    statement.bind (":LIMITAMOUNT", limit);
    statement.bind (":REMOTESTATUS", (int) DownloadStatus::remote);
}

void AnalysisDataService::bindUnanalysedQuery (int limit, const std::vector<int>& excludedSources)
{
    // The caller must hold the service lock and have an open connection, because the kept
    // statement may be replaced here.
    if (excludedSources.size() != unanalysedStatementExclusions)
        prepareUnanalysedStatement (excludedSources.size());

    bindUnanalysed (*unanalysedStatement, limit, excludedSources);
}

bool AnalysisDataService::hasUnanalysedFiles()
{
    const auto excluded = libraryState.getKeepMissingSourceIds();
    const juce::ScopedLock sl (serviceLock);

    if (connection == nullptr)
        return false;

    try
    {
        // A limit of 1 is enough, as only the existence of a row matters. No connection or a
        // failed read answers false.
        bindUnanalysedQuery (1, excluded);
        const auto found = unanalysedStatement->executeStep();
        // Resetting ends the statement's read, which would otherwise hold on to an old state of
        // the database.
        unanalysedStatement->reset();
        return found;
    }
    catch (const std::exception& e)
    {
        logLine ("Has unanalysed files exception " + juce::String (e.what()));
        return false;
    }
}

void AnalysisDataService::findUnanalysedFilesInBackground (std::function<void (bool)> answer)
{
    // The question's thread is the message thread's alone: asked from the
    // start-up thread while one ran, it raced the answer's turn there.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([this, answer = std::move (answer), token = std::weak_ptr<bool> (alive)]() mutable
        {
            if (token.lock() != nullptr)
                findUnanalysedFilesInBackground (std::move (answer));
        });
        return;
    }

    std::string path;

    {
        // The lock is held just long enough to copy the path; the search itself runs on its own
        // connection and does not block the service.
        const juce::ScopedLock sl (serviceLock);

        if (connection != nullptr)
            path = connection->getFilename();
    }

    if (path.empty())
    {
        unanalysedCheck.forget();
        answer (false);
        return;
    }

    auto& index = dataService.getSearchIndex();
    // The excluded ids are read here on the message thread and copied into the job. The job gives
    // no value when stopped and otherwise says whether a row was found.
    unanalysedCheck.ask<bool> ([this, path, &index, excluded = libraryState.getKeepMissingSourceIds()] (const StopToken& stop) -> std::optional<bool>
    {
        // Like the counts: the analysis it starts can wait for a first start's index too.
        index.waitForFirstStageUnless ([&stop] { return stop.isStopped(); });
        if (stop.isStopped())
            return std::nullopt;

        try
        {
            SQLite::Database reader (path, SQLite::OPEN_READONLY, busyTimeoutMs);
            keepScanPageCacheSmall (reader);
            const StoppableRead stoppable (reader, [&stop] { return stop.isStopped(); });
            SQLite::Statement statement (reader, unanalysedSql (excluded.size()).toStdString());
            bindUnanalysed (statement, 1, excluded);
            return statement.executeStep();
        }
        catch (const std::exception& e)
        {
            // Stopped: nobody waits for the answer any more.
            if (stop.isStopped())
                return std::nullopt;

            logLine ("Has unanalysed files exception " + juce::String (e.what()));
            // A failed read answers true, unlike hasUnanalysedFiles, so an error does not pass for
            // finished work.
            return true;
        }
    }, std::move (answer));
}

std::vector<AnalysisDataService::UnanalysedFile> AnalysisDataService::getUnanalysedFiles()
{
    logVerbose ("Get unanalysed files");

    if (! juce::MessageManager::existsAndIsCurrentThread())
        logVerbose ("!!!Unanalysed files are being fetched in another thread");

    const auto excluded = libraryState.getKeepMissingSourceIds();
    std::vector<UnanalysedFile> files;
    std::string path;

    {
        const juce::ScopedLock sl (serviceLock);

        if (connection == nullptr)
            return files;

        path = connection->getFilename();
    }

    // On a connection of its own, under a lock of its own: over a big library
    // the query takes long, and the message thread's counts, status and
    // writes wait for the service lock.
    const std::lock_guard<std::mutex> hold (batchLock);

    try
    {
        // The connection is kept between batches and replaced when another database has been
        // opened. Its statement is dropped first, which also forces the next step to prepare a new
        // one.
        if (batchConnection == nullptr || batchConnection->getFilename() != path)
        {
            batchStatement.reset();
            batchConnection = std::make_unique<SQLite::Database> (path, SQLite::OPEN_READONLY, busyTimeoutMs);
            keepScanPageCacheSmall (*batchConnection);
        }

        if (batchStatement == nullptr || batchStatementExclusions != excluded.size())
        {
            batchStatement = std::make_unique<SQLite::Statement> (*batchConnection, unanalysedSql (excluded.size()).toStdString());
            batchStatementExclusions = excluded.size();
        }

        bindUnanalysed (*batchStatement, unanalysedBatchSize, excluded);

        while (batchStatement->executeStep())
        {
            UnanalysedFile entry;
            // The column numbers follow the SELECT list in unanalysedSql: id, source, path, name.
            // The peak level after them is not read here.
            entry.fileId = batchStatement->getColumn (0).getInt();
            entry.sourceId = batchStatement->getColumn (1).getInt();
            const juce::String folder = batchStatement->getColumn (2).getString();
            const juce::String name = batchStatement->getColumn (3).getString();
            entry.file = libraryState.getSourceFile (entry.sourceId, folder, name);
            files.push_back (entry);
        }

        // Ends the read between batches, so the kept connection does not hold on to an old
        // snapshot while the files are analysed.
        batchStatement->reset();
    }
    catch (const std::exception& e)
    {
        logLine ("Cant get next unanalysed file " + juce::String (e.what()));
        // Files read before the failure are still returned, so the list may be shorter than a full
        // batch.
        return files;
    }

    logVerbose ("Got " + juce::String ((int) files.size()) + " unanalysed files ");
    return files;
}

AnalysisResult AnalysisDataService::getAnalysisRow (int fileId)
{
    AnalysisResult result;
    const juce::ScopedLock sl (serviceLock);

    if (connection == nullptr)
        return result;

    try
    {
        analysisRowStatement->reset();
        analysisRowStatement->clearBindings();
        analysisRowStatement->bind (":ID", fileId);

        if (analysisRowStatement->executeStep())
        {
            // The fields are filled only when the file has a row in both tables; otherwise, or
            // without a connection, the caller gets a default result.
            result.fileId = fileId;
            result.loop = analysisRowStatement->getColumn (0).getInt() != 0;
            result.length = analysisRowStatement->getColumn (1).getDouble();
            result.tempo = analysisRowStatement->getColumn (2).getDouble();
            result.key = analysisRowStatement->getColumn (3).getInt();
            result.fileSize = analysisRowStatement->getColumn (4).getInt64();
            result.dateAdded = analysisRowStatement->getColumn (5).getInt64();
            result.peakLevel = analysisRowStatement->getColumn (6).getDouble();
        }

        analysisRowStatement->reset();
    }
    catch (const std::exception& e)
    {
        logLine ("Get existing analysis result " + juce::String (e.what()));
    }

    return result;
}

namespace
{
    // Serves the kept statement, under the service lock, and the background count's own one.
    // Exceptions go to the caller, so a partial map is never taken for a full count.
    std::map<int, int> readCounts (SQLite::Statement& counts)
    {
        std::map<int, int> result;
        counts.reset();
        counts.clearBindings();
        counts.bind (":REMOTESTATUS", (int) DownloadStatus::remote);

        while (counts.executeStep())
            result[counts.getColumn (0).getInt()] = counts.getColumn (1).getInt();

        counts.reset();
        return result;
    }
}

void AnalysisDataService::updateAnalysisStatus()
{
    std::map<int, int> counts;

    try
    {
        // The lock covers the read alone and is released before the counts are applied. If the
        // read fails, the earlier status stays.
        const juce::ScopedLock sl (serviceLock);

        if (countsStatement != nullptr)
            counts = readCounts (*countsStatement);
    }
    catch (const std::exception& e)
    {
        logLine ("Exception updating analysis status " + juce::String (e.what()));
        return;
    }

    applyAnalysisStatus (std::move (counts));
}

void AnalysisDataService::updateAnalysisStatusInBackground()
{
    if (aBackgroundJobRuns())
    {
        // Requests made while a job runs merge into a single later count.
        recountAgain = true;
        return;
    }

    recountAgain = false;
    std::shared_ptr<SQLite::Database> snapshot;

    try
    {
        const juce::ScopedLock sl (serviceLock);

        if (connection == nullptr)
            return;

        // Kept open from count to count: opening a connection costs the
        // message thread more than a tick's writes.
        if (snapshotConnection == nullptr)
            return;

        snapshot = snapshotConnection;

        // A count interrupted or failed may have left its transaction open.
        if (sqlite3_get_autocommit (snapshot->getHandle()) == 0)
            snapshot->exec ("ROLLBACK");

        // The read transaction starts here, so the results written from now
        // on are exactly those the count can't have seen.
        snapshot->exec ("BEGIN");
        // BEGIN alone reads nothing, so this first read is what fixes the snapshot. Without it the
        // count could already include results written before its thread got going, and the
        // correction below would subtract them a second time.
        SQLite::Statement start (*snapshot, "SELECT count(*) FROM filesources");
        start.executeStep();
    }
    catch (const std::exception& e)
    {
        logLine ("Exception starting the count of unanalysed files " + juce::String (e.what()));
        return;
    }

    // Emptied right after the snapshot is fixed, so from here on it gathers just the writes the
    // count cannot see.
    writtenSinceSnapshot.clear();
    countingInBackground = true;
    countingConnection = snapshot;
    const auto job = ++backgroundJob;

    // Stopped by an interrupt on its own connection (see stopBackground), or
    // while it waits, by its stop.
    auto& index = dataService.getSearchIndex();
    counting.run ([this, snapshot, job, &index, token = std::weak_ptr<bool> (alive)] (const StopToken& stop)
                    {
        // Stays empty if the count is stopped or fails, and the status is then left as it was.
        std::optional<std::map<int, int>> counts;

        // A first start's search index reads the whole library on every core
        // it takes; this count, shown later, waits for its first stage (never long).
        index.waitForFirstStageUnless ([&stop] { return stop.isStopped(); });

        try
        {
            if (! stop.isStopped())
            {
                SQLite::Statement statement (*snapshot, countsQuery);
                counts = readCounts (statement);
                // Ends the read transaction; left open, it would keep the write-ahead log from
                // being reset completely.
                snapshot->exec ("COMMIT");
            }
        }
        catch (const std::exception& e)
        {
            logLine ("Exception counting the unanalysed files " + juce::String (e.what()));
        }

        juce::MessageManager::callAsync ([this, job, token, counts = std::move (counts)]() mutable
        {
            // The token is tested first, because without it the service may be gone and
            // backgroundJob could not be read.
            if (token.lock() == nullptr || job != backgroundJob)
                return;

            counting.finish();
            countingConnection.reset();
            countingInBackground = false;

            if (counts.has_value())
            {
                // Takes off the results stored while the count ran: 100 counted and 7 written
                // gives 93. The result stops at 0, as a rewritten file may not have been among
                // those counted.
                for (auto& [id, count] : *counts)
                    if (const auto written = writtenSinceSnapshot.find (id); written != writtenSinceSnapshot.end())
                        count = std::max (0, count - written->second);

                applyAnalysisStatus (std::move (*counts));
            }

            // A log reset that was waiting for this count goes ahead of another count.
            if (journalResetWanted)
                startJournalReset();
            else if (recountAgain)
                updateAnalysisStatusInBackground();
        }); });
}

bool AnalysisDataService::isJournalTooLarge()
{
    stopTimer();
    const auto tooLarge = dataService.lifecycle().checkJournalSize (false);
    // The timer is started again whatever the answer, and even if it was not running before the
    // call.
    startTimer (writePeriodMs);
    return tooLarge;
}

//==============================================================================
void AnalysisDataService::startWriting()
{
    startTimer (writePeriodMs);
}

void AnalysisDataService::stopWriting()
{
    // A log being reset holds the service lock the writes need.
    if (resettingJournal)
    {
        // A new job number marks the reset's own answer as stale, so the flag has to be cleared
        // here once the job has finished.
        ++backgroundJob;
        background.finish();
        resettingJournal = false;
    }

    takeFromWorker();

    // Finished work is kept: a result dropped here would only be measured
    // again later.
    while (! pendingOnDemandResults.empty() || ! pendingResults.empty())
        if (! writeBatch (std::nullopt))
            break;

    // If results remain, the timer is left as it is so that a later tick can write them.
    if (hasAnythingToWrite())
        logLine ("Results kept for a later write");
    else
        stopTimer();
}

bool AnalysisDataService::hasUnwrittenResults() const
{
    // Looks at the two lists here only; hasAnythingToWrite also asks the analyser for results not
    // yet handed over.
    const juce::ScopedLock sl (serviceLock);
    return ! pendingResults.empty() || ! pendingOnDemandResults.empty();
}

size_t AnalysisDataService::getNumPendingResults() const
{
    return pendingResults.size();
}

size_t AnalysisDataService::getNumPendingOnDemandResults() const
{
    return pendingOnDemandResults.size();
}

bool AnalysisDataService::hasAnythingToWrite() const
{
    return ! pendingResults.empty() || ! pendingOnDemandResults.empty()
           || (analyser != nullptr && (analyser->hasResults() || analyser->hasOnDemandResults()));
}

bool AnalysisDataService::takeFromWorker()
{
    if (analyser == nullptr)
        return true;

    // The worker holds this lock only for a moment to hand results over or
    // fetch a batch; rather than wait, try again on the next tick.
    const juce::ScopedTryLock stl (serviceLock);

    if (! stl.isLocked())
        return false;

    auto append = [] (std::vector<AnalysisResult>& list, std::vector<AnalysisResult> taken)
    {
        // Writing starts at the back of a list, so new results go in at the front and wait behind
        // older ones. With a, b waiting and c, d taken, the list becomes c, d, a, b and is written
        // as b, a, d, c.
        list.insert (list.begin(), taken.begin(), taken.end());
    };

    if (analyser->hasOnDemandResults())
        append (pendingOnDemandResults, analyser->takeOnDemandResults());

    if (analyser->hasResults())
        append (pendingResults, analyser->takeResults());

    return true;
}

void AnalysisDataService::changeListenerCallback (juce::ChangeBroadcaster*)
{
    logVerbose ("Analysis change callback");

    // Writing waits for a log being reset; the timer writes after it.
    if (analyser == nullptr || resettingJournal)
        return;

    takeFromWorker();

    if (! pendingOnDemandResults.empty())
        logVerbose ("Analyser has on demand results, writing to db. "
                    + juce::String ((int) pendingOnDemandResults.size()));

    if (! pendingResults.empty())
        logVerbose ("Analyser has results, writing to db. " + juce::String ((int) pendingResults.size()));

    // A hold has already set the timer to its end, so nothing more needs scheduling.
    if (hasAnythingToWrite() && deferForHold())
        return;

    writeBatch (writeBudgetMs);

    // The timer also resets an oversized write-ahead log, which pauses the
    // analysis until it is done.
    if (hasAnythingToWrite() || dataService.lifecycle().checkJournalSize (false))
        scheduleNextTick();
}

void AnalysisDataService::holdWritesFor (double ms)
{
    // Holds do not add up, and a shorter one does not cut a longer one: 500 ms asked at 1000 lasts
    // until 1500, even if 100 ms more are asked at 1100.
    writesHeldUntilMs = std::max (writesHeldUntilMs, juce::Time::getMillisecondCounterHiRes() + ms);
}

// Returns true when writing must wait. firstHeldTickMs remembers when the waiting began, with -1
// for not waiting, so that repeated holds cannot put off writing beyond maxWriteHoldMs.
bool AnalysisDataService::deferForHold()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now >= writesHeldUntilMs)
    {
        firstHeldTickMs = -1.0;
        return false;
    }

    if (firstHeldTickMs < 0.0)
        firstHeldTickMs = now;
    else if (now - firstHeldTickMs >= maxWriteHoldMs)
    {
        // The limit is reached: this one write goes through despite the hold, and the waiting time
        // is counted afresh from the next held tick.
        firstHeldTickMs = -1.0;
        return false;
    }

    // Wakes up at the end of the hold. Rounding up avoids waking too early, so 12.3 ms left gives
    // 13, and never less than 1. scheduleNextTick later puts the usual period back.
    startTimer (std::max (1, (int) std::ceil (writesHeldUntilMs - now)));
    return true;
}

void AnalysisDataService::timerCallback()
{
    // deferForHold comes last because it restarts the timer, which is not wanted when the database
    // is closed or the log is being reset.
    if (! isOpen() || resettingJournal || deferForHold())
        return;

    // A worker writing through the writer (a scan, a refresh) would hold the
    // message thread for as long as its transaction lasts: this tick yields
    // to it and the next one writes.
    const auto writer = dataService.writer().tryAccess();

    if (! writer.has_value())
        return;

    // Truncating the log writes it into the database: the disk's time, not
    // the message thread's. Writing waits for it (a count running in the
    // background finishes first).
    if (dataService.lifecycle().checkJournalSize (false))
    {
        // The count's answer starts the reset when it sees this flag. Until then each tick returns
        // here without writing.
        if (aBackgroundJobRuns())
            journalResetWanted = true;
        else
            startJournalReset();

        return;
    }

    takeFromWorker();
    // Noted before the write, so the log lines below appear only for a list this tick emptied.
    const auto hadOnDemand = ! pendingOnDemandResults.empty(), hadBatch = ! pendingResults.empty();

    if (hadOnDemand || hadBatch)
    {
        writeBatch (writeBudgetMs);

        if (hadOnDemand && pendingOnDemandResults.empty())
            logVerbose ("Analysis on demand results written.");

        if (hadBatch && pendingResults.empty())
            logVerbose ("Analysis results written.");
    }

    if (! hasAnythingToWrite())
        stopTimer();
    else
        scheduleNextTick();
}

void AnalysisDataService::scheduleNextTick()
{
    // The backlog period applies while results wait in the lists here; results still with the
    // analyser are fetched at the normal pace.
    const auto period = pendingResults.empty() && pendingOnDemandResults.empty() ? writePeriodMs : backlogPeriodMs;

    // Restarting a timer already running at its period would only take the
    // timer thread's lock, which that thread may hold.
    if (getTimerInterval() != period)
        startTimer (period);
}

bool AnalysisDataService::writeNextResult()
{
    return writeNext (pendingResults);
}

bool AnalysisDataService::writeNextOnDemandResult()
{
    return writeNext (pendingOnDemandResults);
}

// Writes as many results as the budget allows, or all of them when no budget is given. False means
// the lock was busy or nothing was stored; having nothing to write counts as success.
bool AnalysisDataService::writeBatch (std::optional<double> budgetMs)
{
    std::vector<AnalysisResult> records;

    {
        // As for a single write: rather than stall the message thread, the
        // next tick tries again.
        const juce::ScopedTryLock stl (serviceLock);

        if (! stl.isLocked())
            return false;

        // Last record first, on-demand results ahead of the batch.
        records.reserve (pendingOnDemandResults.size() + pendingResults.size());
        // Both lists are copied back to front, so what has been written from the start of records
        // matches the tails of the lists and can be cut off by count.
        records.insert (records.end(), pendingOnDemandResults.rbegin(), pendingOnDemandResults.rend());
        records.insert (records.end(), pendingResults.rbegin(), pendingResults.rend());

        if (records.empty())
            return true;

        tickBudget.begin (juce::Time::getMillisecondCounterHiRes(), budgetMs.value_or (0.0));
        // The callback is asked whether another record may follow; without a budget it always
        // agrees.
        const auto written = dataService.analysisResults().writeAnalysisResults (records, [&]
        {
            return ! budgetMs.has_value() || tickBudget.roomForAnother (juce::Time::getMillisecondCounterHiRes());
        });

        if (budgetMs.has_value() && written > 0)
            tickBudget.committed (juce::Time::getMillisecondCounterHiRes());

        // With 3 on-demand and 10 batch results and 5 written, 3 come off the first list and 2 off
        // the second, leaving 0 and 8.
        const auto fromOnDemand = std::min (written, pendingOnDemandResults.size());
        pendingOnDemandResults.resize (pendingOnDemandResults.size() - fromOnDemand);
        pendingResults.resize (pendingResults.size() - (written - fromOnDemand));
        // Cuts the copy down to the stored records, so the rest are neither counted nor announced
        // and stay in their lists.
        records.resize (written);
    }

    // Runs after the lock is released, so neither the counting nor the posting holds up the
    // analysis thread.
    countWrittenResults (records);

    for (const auto& record : records)
        post (&AnalysisResultListener::analysisResultReceived, record);

    return ! records.empty();
}

bool AnalysisDataService::writeNext (std::vector<AnalysisResult>& list)
{
    if (list.empty())
        return true;

    // Copied, because the entry is removed from the list before the record is counted and posted.
    auto record = list.back();

    {
        // The analysis thread holds this lock only briefly; rather than
        // stall the message thread, try again on the next tick.
        const juce::ScopedTryLock stl (serviceLock);

        if (! stl.isLocked())
            return false;

        // The entry is removed only after a successful write, so a failed one stays last in the
        // list and is tried again first.
        if (! dataService.analysisResults().writeAnalysisResult (record))
            return false;

        list.pop_back();
    }

    countWrittenResult (record);
    post (&AnalysisResultListener::analysisResultReceived, record);
    // True means the list is now empty; false covers a busy lock, a failed write and results still
    // waiting.
    return list.empty();
}

} // namespace vexa
