// ProductDownloadService, continued: the transfers' ends: finished records taken from their running lists, retried, parked or committed.
#include "online/ProductDownloadService.h"

#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "online/DownloadFiles.h"
#include "online/WebRequest.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/PreviewsFolder.h"
#include "state/SourceStatus.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <filesystem>

namespace vexa
{

namespace
{
    using Guard = std::lock_guard<RankedMutex>;
} // namespace

// The transfer's address is the key: a record belongs to a call when it holds that very object.
// The record is moved out and its emptied slot erased under one hold of the lock, so two callers
// can't both get it. Null means no running record holds this transfer, and the callers then leave
// without doing anything.
ProductDownloadService::Record ProductDownloadService::takeTask (RecordList& list, RankedMutex& lock, const DownloadTransfer& transfer)
{
    Guard l (lock);

    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if ((*it)->transfer.get() == &transfer)
        {
            auto record = std::move (*it);
            list.erase (it);
            return record;
        }
    }

    return nullptr;
}

ProductDownloadService::Record ProductDownloadService::takeActivePreview (const DownloadTransfer& transfer)
{
    return takeTask (activePreviews, activePreviewsLock, transfer);
}

ProductDownloadService::Record ProductDownloadService::takeActiveSample (const DownloadTransfer& transfer)
{
    return takeTask (activeSamples, activeSamplesLock, transfer);
}

// Ends one preview in one of three ways: moved into place, put back in the queue, or given up. The
// record leaves the running list first, so from there on this call alone owns it and works on it
// without the list's lock.
void ProductDownloadService::previewFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    auto record = takeActivePreview (transfer);

    if (record == nullptr)
        return;

    const auto item = record->item;
    const auto fileId = record->fileId;

    // The move is tried only after a successful transfer. If the move fails, control falls through
    // to the error path below, so it counts as a failed attempt and can be retried like a broken
    // download.
    if (outcome == DownloadTransfer::Outcome::succeeded && DownloadFiles::moveIntoPlace (record->staged, record->target))
    {
        log ("ProductDownloadService:: preview download complete : " + MainLog::linkForLog (record->url));
        // The cache is kept to its budget while previews arrive, not only at the next start.
        if ((previewBytesSinceTrim += record->target.getSize()) > previewTrimStepBytes)
        {
            // The sum grows by the size of each placed preview, and a trim runs only once it is
            // above the step. Starting again from zero spaces the trims by bytes received, not by
            // number of files.
            previewBytesSinceTrim = 0;
            trimPreviewsFolder (vexa::previewsBudgetBytes);
        }
        notice (fileId, item, [] (AudioLibraryItem& i)
                { i.setPreviewQueued (false); });
        // The record holds the transfer that is making this call, so it is handed to park and not
        // dropped at the end of this scope.
        park (std::move (record));
        return;
    }

    // Clears what this attempt left behind, also when the download succeeded but could not be
    // moved.
    record->staged.deleteFile();
    const auto errors = ++record->errorCount;
    log ("ProductDownloadService:: " + juce::String (errors) + " error(s) downloading preview : " + MainLog::linkForLog (record->url));

    // The count already includes this failure, so the attempt that brings it to maxAttempts is the
    // last: with a limit of 3, failures 1 and 2 requeue and the third gives up. Without a
    // connection there is no retry, whatever the count.
    if (outcome != DownloadTransfer::Outcome::noConnection && errors < maxAttempts)
    {
        {
            // The retry goes ahead of the previews already waiting. The inner block releases the
            // queue's lock before wake is called.
            Guard q (previewQueueLock);
            previewQueue.push_front (std::move (record));
        }

        wake (0);
        return;
    }

    // Given up: the item stops waiting for a preview that will not come.
    notice (fileId, item, [] (AudioLibraryItem& i)
            {
                i.setDownloadFailed (true);
                i.setPreviewQueued (false); });
    park (std::move (record));
}

void ProductDownloadService::sampleProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total)
{
    if (stopped)
        return;

    // The id and item are copied out under the lock and used after it is released, so notice never
    // runs with activeSamplesLock held. An item that stays null means the transfer is no longer in
    // the list, and nothing is reported.
    int fileId = -1;
    ItemPtr item;
    {
        Guard a (activeSamplesLock);

        for (auto& record : activeSamples)
        {
            if (record->transfer.get() == &transfer)
            {
                // An unknown total, zero or negative, shows as no progress and avoids a division
                // by zero; 512 of 2048 bytes gives 0.25.
                setTaskProgress (CurrentTask::taskIdOf (record->url), total > 0 ? (float) received / (float) total : 0.0f);
                fileId = record->fileId;
                item = record->item;
                break;
            }
        }
    }

    if (item != nullptr)
        notice (fileId, item, [received, total] (AudioLibraryItem& i)
                {
                    // Clamped before the cast, because a negative count turned unsigned would be
                    // huge: -1 would read as 18446744073709551615.
                    i.setBytesReceived ((uint64_t) juce::jmax ((juce::int64) 0, received));
                    i.setTotalBytes ((uint64_t) juce::jmax ((juce::int64) 0, total)); });
}

void ProductDownloadService::sampleFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    if (stopped)
        return;

    // Failures branch off before the record is taken, because sampleDownloadFailed must find it
    // still in the running list to move it to the queue in one step.
    if (outcome != DownloadTransfer::Outcome::succeeded)
    {
        sampleDownloadFailed (transfer, outcome);
        return;
    }

    auto record = takeActiveSample (transfer);

    if (record == nullptr)
        return;

    log ("ProductDownloadService:: sample download complete : " + MainLog::linkForLog (record->url));

    bool placed = false;
    // The source is looked up again now, since it can go away while the sample downloads. The move
    // is tried only if it still exists and the target lies inside its root; otherwise placed stays
    // false and the sample ends as an error without a retry.
    const auto source = services.library.getSource (record->sourceId);

    if (source == nullptr)
        log ("ProductDownloadService:: the sample's library source is gone : " + MainLog::linkForLog (record->url));
    else if (! DownloadFiles::isInside (record->target, source->getRoot()))
        log ("ProductDownloadService:: refused a sample outside its library folder : " + MainLog::escaped (record->target.getFullPathName()));
    else
    {
        const auto folder = record->target.getParentDirectory();
        // Samples of one folder end together: another transfer may make the
        // folder, or any folder above it, between our look and our try. A
        // folder that exists by then is as good as one made here.
        std::error_code error;
        // This overload reports through error and does not throw for file system failures. The
        // value is not read, because the isDirectory test below decides.
        std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
        placed = folder.isDirectory() && DownloadFiles::moveIntoPlace (record->staged, record->target);

        if (! placed)
            log ("ProductDownloadService:: cannot move the sample into place : " + MainLog::escaped (record->target.getFullPathName()));
    }

    // What the database gets must say what is on disk.
    const auto status = placed ? DownloadStatus::downloaded : DownloadStatus::remote;

    if (! placed)
        record->staged.deleteFile();

    notice (record->fileId, record->item, [status, placed] (AudioLibraryItem& i)
            {
                i.setDownloadStatus (status);
                if (! placed)
                    i.setDownloadFailed (true); });

    setTaskState (CurrentTask::taskIdOf (record->url), placed ? taskFinished : taskError);
    sendTaskStatusChange();
    {
        // Failed samples are listed too, with the remote status, so whoever reads the list learns
        // of both endings. The entry is in place before the change message goes out.
        Guard c (completedItemsLock);
        completedItems.emplace_back (record->item, (int) status);
    }
    sendChangeMessage();
    park (std::move (record));
}

// Either requeues the sample or gives it up. The choice is made under both locks, while the wake
// or the notices follow after they are released.
void ProductDownloadService::sampleDownloadFailed (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    Record record;
    int errors = 0;
    {
        // Out of the running list and back into the queue in one step.
        Guard q (sampleQueueLock);
        // The queue's lock comes first and this one second. Code that needs both must keep that
        // order, and their ranks must rise the same way, or RankedMutex counts a breach.
        Guard a (activeSamplesLock);

        for (auto it = activeSamples.begin(); it != activeSamples.end(); ++it)
        {
            if ((*it)->transfer.get() == &transfer)
            {
                record = std::move (*it);
                activeSamples.erase (it);
                break;
            }
        }

        if (record == nullptr)
            return;

        errors = ++record->errorCount;
        log ("ProductDownloadService:: " + juce::String (errors) + " error(s) downloading sample : " + MainLog::linkForLog (record->url));

        if (outcome != DownloadTransfer::Outcome::noConnection && errors < maxAttempts)
        {
            sampleQueue.push_front (std::move (record));
            // Null marks the requeued case for the test after the locks; a record still held there
            // has been given up.
            record = nullptr;
        }
    }

    if (record == nullptr)
    {
        wake (0);
        return;
    }

    // Given up: the sample is not downloaded, on screen and in the database.
    setTaskState (CurrentTask::taskIdOf (record->url), taskError);
    sendTaskStatusChange();

    const auto fileId = record->fileId;
    notice (fileId, record->item, [] (AudioLibraryItem& i)
            {
                i.setDownloadFailed (true);
                i.setDownloadStatus (DownloadStatus::remote); });
    // Only the id is captured, since the record itself is handed to park right after this and may
    // not be around when the call runs.
    onMessageThread ([this, fileId]
                     { services.data.files().setFileStatus (fileId, DownloadStatus::remote); });
    park (std::move (record));
}

void ProductDownloadService::archiveProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total)
{
    // There is one active archive and no list, so a report from a transfer that is not the current
    // one is ignored.
    Guard a (activeArchiveLock);

    if (activeArchive != nullptr && activeArchive->transfer.get() == &transfer)
    {
        activeArchive->bytesReceived = received;
        activeArchive->totalBytes = total;
        setTaskProgress (CurrentTask::taskIdOf (activeArchive->url), total > 0 ? (float) received / (float) total : 0.0f);
    }
}

// Settles the active archive under its lock: it becomes an extraction job, goes back to the queue,
// or ends as an error. Each path moves the record out, which leaves activeArchive empty for the
// next one. The queue locks are taken inside activeArchiveLock, so they must rank after it.
void ProductDownloadService::archiveFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    Record done;
    bool retry = false;
    {
        Guard a (activeArchiveLock);

        if (activeArchive == nullptr || activeArchive->transfer.get() != &transfer)
            return;

        // Worked out now, because the record may be moved away before the id is last used.
        const auto id = CurrentTask::taskIdOf (activeArchive->url);

        if (outcome == DownloadTransfer::Outcome::succeeded)
        {
            // The job is queued and the archive renamed under the queue's lock,
            // so the job never starts before the archive has its final name.
            Guard e (extractionQueueLock);

            if (DownloadFiles::moveIntoPlace (activeArchive->staged, activeArchive->target))
            {
                auto task = storeTask (activeArchive->sourceId, activeArchive->url, expansionQueued);
                extractionQueue.push_back (makeJob (activeArchive->productId, activeArchive->url, task));
            }
            else
            {
                // A failed rename ends the archive at once: unlike a failed preview move, it is
                // not counted as an attempt or retried.
                log ("ProductDownloadService:: cannot rename the downloaded zip : " + activeArchive->staged.getFullPathName());
                activeArchive->staged.deleteFile();
                setTaskState (id, taskError);
            }

            done = std::move (activeArchive);
        }
        else
        {
            const auto errors = ++activeArchive->errorCount;
            log ("ProductDownloadService:: " + juce::String (errors) + " error(s) downloading zip : " + MainLog::linkForLog (activeArchive->url));

            if (outcome != DownloadTransfer::Outcome::noConnection && errors < maxAttempts)
            {
                Guard q (archiveQueueLock);
                archiveQueue.push_front (std::move (activeArchive));
                retry = true;
            }
            else
            {
                setTaskState (id, taskError);
                done = std::move (activeArchive);
            }
        }
    }

    sendTaskStatusChange();

    if (done != nullptr)
        park (std::move (done));

    // A retry is woken for at once; after a finished or given up archive the next one waits
    // queuedArchiveDelayMs.
    wake (retry ? 0 : queuedArchiveDelayMs);
}

} // namespace vexa
