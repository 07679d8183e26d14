// The analysis service's library status (the words a status reads as, the
// unanalysed counts per library and what a written result takes off them)
// and the reset of an oversized journal.
#include "database/AnalysisDataService.h"

#include "state/DownloadStatus.h"
#include "state/SourceStatus.h"

namespace vexa
{
//==============================================================================
juce::String AnalysisDataService::describeStatus (int status)
{
    juce::String words;

    if ((status & SourceStatus::Scanning) != 0) words << "Scanning. ";
    if ((status & SourceStatus::Tagging) != 0) words << "Tagging. ";
    if ((status & SourceStatus::KeepMissing) != 0) words << "Keep Missing. ";
    if ((status & SourceStatus::NeedsRefresh) != 0) words << "Needs Refresh. ";
    if ((status & SourceStatus::Analysing) != 0) words << "Analysing. ";
    if ((status & SourceStatus::UpToDate) != 0) words << "Up To Date.";

    return words;
}

void AnalysisDataService::startJournalReset()
{
    logLine ("resetting WAL...");
    resettingJournal = true;
    journalResetWanted = false;
    const auto job = ++backgroundJob;

    // The analysis thread waits on the service lock meanwhile; the message
    // thread's ticks skip.
    // Never stopped half way: the connection is closed and opened again.
    background.run ([this, job, token = std::weak_ptr<bool> (alive)] (const StopToken&)
                    {
        {
            const juce::ScopedLock sl (serviceLock);

            if (connection != nullptr)
            {
                const juce::File path (juce::String (connection->getFilename()));
                closeConnection();
                dataService.lifecycle().checkJournalSize (true);
                openConnection (path);
                logLine ("WAL was reset");
            }
        }

        juce::MessageManager::callAsync ([this, job, token]
        {
            if (token.lock() == nullptr || job != backgroundJob)
                return;

            background.finish();
            resettingJournal = false;

            if (hasAnythingToWrite())
                startTimer (writePeriodMs);

            if (recountAgain)
                updateAnalysisStatusInBackground();
        }); });
}

void AnalysisDataService::applyAnalysisStatus (std::map<int, int> counts)
{
    try
    {
        logVerbose ("Update analysis status");
        auto withoutWork = libraryState.getSourceIds();

        {
            const juce::ScopedLock sl (serviceLock);
            unanalysedCounts = std::move (counts);
        }

        for (const auto& [id, count] : unanalysedCounts)
        {
            logVerbose ("Status " + juce::String (id) + " has " + juce::String (count) + " unanalysed files");
            withoutWork.erase (id);

            if (const auto source = libraryState.getSource (id))
            {
                libraryState.setUnanalysedCount (id, count);

                if (! source->hasStatus (SourceStatus::Analysing))
                    dataService.sources().setSourceStatus (id, source->getStatus() | SourceStatus::Analysing);
            }
            else
            {
                logVerbose ("Couldn't get source from id : " + juce::String (id));
            }
        }

        for (const auto id : withoutWork)
        {
            const auto source = libraryState.getSource (id);

            if (source == nullptr)
                continue;

            logVerbose ("set analysed count to total files for source " + juce::String (id));
            libraryState.setUnanalysedCount (id, 0);

            const auto status = source->getStatus();

            if ((status & SourceStatus::Analysing) != 0)
            {
                logVerbose ("source status was Analysing, changing to UpToDate " + juce::String (id));

                // Only the analysis bits move: a store pack stays a pack with its
                // content, a scan or a kept missing root stays as it was.
                dataService.sources().setSourceStatus (id, (status & ~SourceStatus::Analysing) | SourceStatus::UpToDate);

                if (libraryState.getBeingAnalysedSourceId() == id)
                    libraryState.setCurrentAnalysisSource (LibraryState::noAnalysisSource);
            }
            else
            {
                logVerbose ("!!! source status wasn't Analysing, leaving as is. " + juce::String (id)
                            + ". Status is " + describeStatus (status));
            }
        }
    }
    catch (const std::exception& e)
    {
        logLine ("Exception updating analysis status " + juce::String (e.what()));
    }
}

bool AnalysisDataService::checkCompletedSources()
{
    bool anyCompleted = false;

    {
        const juce::ScopedLock sl (serviceLock);

        for (const auto& entry : unanalysedCounts)
            anyCompleted = anyCompleted || entry.second == 0;
    }

    if (anyCompleted)
        updateAnalysisStatusInBackground();

    return anyCompleted;
}

void AnalysisDataService::countWrittenResult (const AnalysisResult& result)
{
    countWrittenResults ({ result });
}

void AnalysisDataService::countWrittenResults (const std::vector<AnalysisResult>& results)
{
    std::map<int, int> remaining;
    bool statusPass = false;

    if (countingInBackground)
        for (const auto& result : results)
            ++writtenSinceSnapshot[result.sourceId];

    {
        const juce::ScopedLock sl (serviceLock);

        for (const auto& result : results)
        {
            if (const auto found = unanalysedCounts.find (result.sourceId); found != unanalysedCounts.end())
                remaining[result.sourceId] = --found->second;
            else
                statusPass = true;
        }

        for (const auto& entry : unanalysedCounts)
            statusPass = statusPass || entry.second == 0;
    }

    // One pass for the whole batch, however many of its results asked for
    // one, and after the tick: starting its snapshot and thread is no part of
    // the write. The snapshot begins then, so it still leaves out exactly the
    // results written after it.
    if (statusPass)
    {
        if (! statusPassPosted)
        {
            statusPassPosted = true;
            juce::MessageManager::callAsync ([this, token = std::weak_ptr<bool> (alive)]
            {
                if (token.lock() == nullptr)
                    return;

                statusPassPosted = false;
                updateAnalysisStatusInBackground();
            });
        }
    }
    else
        for (const auto& [id, count] : remaining)
            libraryState.setUnanalysedCount (id, count);
}

} // namespace vexa
