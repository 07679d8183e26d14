/*
 * Ties a worker on a low-priority thread to the service that stores its results, and decides when
 * that thread runs. A start first hands over results left from an earlier run, then either serves
 * waiting requests or asks the library for unanalysed files and goes on in the callback. The
 * members running, checkingForFiles and filesQuestion keep repeated starts, stops and late answers
 * from crossing.
 */
#include "indexing/Analyser.h"

#include "state/AudioLibraryItem.h"

namespace vexa
{

Analyser::Analyser (LocalDataService& w, LibraryState& library, MainLog& l, const juce::File& dataFolder)
    : writer (w),
      log (l),
      dataService (w, library, l),
      worker (thread, dataService, writer, library, log, dataFolder.getChildFile (logAnalysisMarker).existsAsFile())
{
    dataService.setVerboseLog (dataFolder.getChildFile (logAnalysisMarker).existsAsFile());
    dataService.setAnalyser (&worker);
    worker.addChangeListener (&dataService);
}

Analyser::~Analyser()
{
    stopAnalysis();

    // A decode stuck in the file system gets more time before the thread's
    // own last resort.
    waitForThread (noFilesStopTimeoutMs);
    thread.stopThread (2000);

    // The thread has to be done before the links go, since a slice still running uses the service
    // and sends it change messages.
    worker.removeChangeListener (&dataService);
    dataService.setAnalyser (nullptr);
    dataService.stopTimer();
    dataService.close();
}

bool Analyser::waitForThread (int timeoutMs)
{
    // Both flags are needed: the worker's ends the slice at its next block, the thread's ends the
    // loop around it, and notify wakes a thread sleeping between slices.
    worker.requestStop();
    thread.signalThreadShouldExit();
    thread.notify();
    return thread.waitForThreadToExit (timeoutMs);
}

void Analyser::startAnalysing()
{
    // A start while the library is being asked is answered by a question
    // asked after it.
    if (checkingForFiles)
    {
        checkForFiles();
        return;
    }

    if (thread.isThreadRunning() && thread.threadShouldExit() && ! thread.waitForThreadToExit (0))
    {
        // A stop is still waiting for the last block; the next start goes on.
        log.log ("Analyser:: analysis thread still stopping");
        return;
    }

    // A worker whose slice returns -1 is dropped from the thread without touching running, so the
    // flag is corrected here before it is tested.
    if (! thread.isThreadRunning() || ! thread.contains (&worker))
        running = false;

    if (running.exchange (true))
        return;

    if (worker.hasResults() || worker.hasOnDemandResults() || dataService.getNumPendingResults() > 0
        || dataService.getNumPendingOnDemandResults() > 0)
    {
        log.log ("Analyser:: file analyser has results.");
        dataService.startWriting();
    }

    if (worker.hasOnDemandRequests())
    {
        startWorker();
        return;
    }

    checkingForFiles = true;
    checkForFiles();
}

void Analyser::checkForFiles()
{
    log.log ("Analyser:: Checking service for unanalysed files");

    // The number is taken by value when asking, so an answer to question 1 that arrives after
    // question 2 was asked is ignored.
    dataService.findUnanalysedFilesInBackground ([this, question = ++filesQuestion] (bool found)
    {
        // Stopped, or asked again, since.
        if (question != filesQuestion || ! checkingForFiles)
            return;

        checkingForFiles = false;

        if (! found && ! worker.hasOnDemandRequests())
        {
            log.log ("Analyser:: No files for analysis");
            waitForThread (noFilesStopTimeoutMs);
            running = false;
            return;
        }

        startWorker();
    });
}

void Analyser::startWorker()
{
    log.log ("Analyser:: Starting analysis thread");
    // Clears the stop request left by waitForThread, so it has to come before the thread is
    // started.
    worker.startAnalysing();

    if (! thread.isThreadRunning())
        thread.startThread (juce::Thread::Priority::low);
}

void Analyser::stopAnalysis()
{
    if (! waitForThread (stopTimeoutMs))
        log.log ("Analyser:: analysis thread still finishing a block");

    // The batch may be stale after whatever made us stop; what is left of it
    // comes back from the database.
    worker.forgetBatch();
    dataService.stopWriting();
    checkingForFiles = false;
    running = false;
}

void Analyser::analyseItem (const AudioLibraryItem& item)
{
    analyseFile (item.getSampleId(), item.getSourceId(), item.getFile());
}

void Analyser::analyseFile (int fileId, int sourceId, const juce::File& file)
{
    // Queued first, so that a start finds the request and runs the worker without asking the
    // library.
    worker.queueFileFirst (fileId, sourceId, file);

    // A request needs no question of the library.
    if (checkingForFiles)
    {
        checkingForFiles = false;
        ++filesQuestion;
        startWorker();
        return;
    }

    startAnalysing();
}

void Analyser::addResultListener (AnalysisResultListener* listener)
{
    if (startingUp && ! notAaxBuild)
    {
        dataService.addListener (listener);
        return;
    }

    // Keeps message callbacks out while the list changes; on the message thread itself the lock is
    // granted at once.
    const juce::MessageManagerLock mml;
    dataService.addListener (listener);
}

void Analyser::removeResultListener (AnalysisResultListener* listener)
{
    if (startingUp && ! notAaxBuild)
    {
        dataService.removeListener (listener);
        return;
    }

    const juce::MessageManagerLock mml;
    dataService.removeListener (listener);
}

void Analyser::openService (const juce::File& databaseFile)
{
    if (! dataService.isOpen())
        dataService.open (databaseFile, true);
}

void Analyser::clearQueues()
{
    dataService.close();
    worker.forgetBatch();
}

void Analyser::updateAnalysisStatus()
{
    dataService.updateAnalysisStatus();
}

void Analyser::updateAnalysisStatusInBackground()
{
    dataService.updateAnalysisStatusInBackground();
}

} // namespace vexa
