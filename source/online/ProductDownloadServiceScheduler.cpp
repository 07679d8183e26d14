// ProductDownloadService, continued: the scheduler's time slice and the starters: what waits is started here, at most so many of each kind at once.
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

// Moves waiting work into the running lists and slots, one item of a kind per slice, and clears
// away what has ended. For downloads the move happens on the scheduler thread, and the transfer is
// then created by a starter posted to the message thread; expansions are started directly. Since a
// record can be cancelled or retried before its starter runs, the starter gets the record's
// address and launch number and looks both up again under the lock. The slice's return value is
// the delay in milliseconds until the next one, and the client leaves its thread when nothing is
// left.
int ProductDownloadService::useTimeSlice()
{
    {
        // Cleared before the queues are looked at, so a request arriving during this slice sets it
        // again and is noticed before the client leaves.
        Guard w (wakeLock);
        wakePending = false;
    }

    startNextPreviewDownload();
    startNextSampleDownload();
    startNextZipDownload();
    startNextExtraction();
    removeFirstFinishedTask();

    // Starters take one record per slice, so 0 asks for the next slice at once to go on with the
    // queue.
    if (hasQueuedPreviewsOrSamples())
        return 0;

    bool idle = false;
    {
        // All nine locks are held together, in rank order, so that work on its way from one list
        // to another cannot be missed in both.
        Guard l1 (previewQueueLock), l2 (sampleQueueLock), l3 (activePreviewsLock), l4 (activeSamplesLock),
            l5 (activeArchiveLock), l6 (archiveQueueLock), l7 (activeExtractionLock), l8 (extractionQueueLock),
            l9 (finishedTasksLock);
        idle = isIdleUnlocked();
    }

    if (! idle)
        return pollIntervalMs;

    // Leaves the thread only while no request came in meanwhile: the wake
    // lock makes leaving and a new request's wake one after the other.
    Guard w (wakeLock);

    if (wakePending)
        return 0;

    // Done under the wake lock together with clearing registered, so the flag and the thread's
    // client list agree for whoever takes that lock next.
    thread.removeTimeSliceClient (this);
    registered = false;
    return pollIntervalMs;
}

bool ProductDownloadService::hasQueuedPreviewsOrSamples()
{
    {
        Guard p (previewQueueLock);
        if (! previewQueue.empty())
            return true;
    }

    // After a shutdown no sample starts: waiting ones must not keep us polling.
    Guard s (sampleQueueLock);
    return ! stopped && ! sampleQueue.empty();
}

// The caller must hold the locks of all nine lists and slots. Parked records count as work,
// because the scheduler still has to destroy them; after a shutdown, waiting samples do not.
bool ProductDownloadService::isIdleUnlocked() const
{
    return previewQueue.empty() && activePreviews.empty() && (sampleQueue.empty() || stopped) && activeSamples.empty()
           && archiveQueue.empty() && activeArchive == nullptr && extractionQueue.empty() && activeExtraction == nullptr
           && finishedTasks.empty();
}

bool ProductDownloadService::isIdle()
{
    Guard l1 (previewQueueLock), l2 (sampleQueueLock), l3 (activePreviewsLock), l4 (activeSamplesLock),
        l5 (activeArchiveLock), l6 (archiveQueueLock), l7 (activeExtractionLock), l8 (extractionQueueLock),
        l9 (finishedTasksLock);
    return isIdleUnlocked();
}

// Includes records whose transfer has not been created yet, as they hold a slot from the moment
// they leave the queue.
int ProductDownloadService::getRunningSampleCount()
{
    Guard a (activeSamplesLock);
    return (int) activeSamples.size();
}

// Previews have no limit on how many run at once.
void ProductDownloadService::startNextPreviewDownload()
{
    PendingDownload* started = nullptr;
    int launch = 0;
    {
        Guard q (previewQueueLock);

        if (previewQueue.empty())
            return;

        auto record = std::move (previewQueue.front());
        previewQueue.pop_front();
        log ("ProductDownloadService:: starting item preview download : " + MainLog::linkForLog (record->url));
        started = record.get();
        launch = ++record->launches;
        // Taken while the queue's lock is still held, so the record does not vanish from both
        // lists for someone who holds both locks.
        Guard a (activePreviewsLock);
        activePreviews.push_back (std::move (record));
    }

    onMessageThreadLater ([this, started, launch]
                          { startFromList (activePreviews, activePreviewsLock, started, launch, previewListener); });
}

void ProductDownloadService::startNextSampleDownload()
{
    if (stopped)
        return;

    PendingDownload* started = nullptr;
    int launch = 0;
    {
        Guard q (sampleQueueLock);
        Guard a (activeSamplesLock);

        // With 6 records in the running list the front one stays queued; a place is free again
        // once a record leaves that list.
        if (sampleQueue.empty() || (int) activeSamples.size() >= maxRunningSamples)
            return;

        auto record = std::move (sampleQueue.front());
        sampleQueue.pop_front();
        log ("ProductDownloadService:: starting item sample download : " + MainLog::linkForLog (record->url));
        advanceTaskState (CurrentTask::taskIdOf (record->url));
        started = record.get();
        launch = ++record->launches;
        activeSamples.push_back (std::move (record));
    }

    sendTaskStatusChange();
    // The starter may run after the record is gone, so the captured pointer serves for comparison
    // until startFromList has found it in the list.
    onMessageThreadLater ([this, started, launch]
                          { startFromList (activeSamples, activeSamplesLock, started, launch, sampleListener); });
}

void ProductDownloadService::startNextZipDownload()
{
    PendingDownload* started = nullptr;
    int launch = 0;
    {
        // The slot's lock ranks before the queue's here, the reverse of samples and previews;
        // swapping the two lines would break the lock order.
        Guard a (activeArchiveLock);
        Guard q (archiveQueueLock);

        if (activeArchive != nullptr || archiveQueue.empty())
            return;

        activeArchive = std::move (archiveQueue.front());
        archiveQueue.pop_front();
        log ("ProductDownloadService:: starting zip download for productId : " + juce::String (activeArchive->productId));
        advanceTaskState (CurrentTask::taskIdOf (activeArchive->url));
        started = activeArchive.get();
        launch = ++activeArchive->launches;
    }

    sendTaskStatusChange();
    onMessageThreadLater ([this, started, launch]
                          { startArchive (started, launch); });
}

// Clears an ended job and starts the next one in the same pass: moving the old job out leaves the
// slot null, which the second condition tests.
void ProductDownloadService::startNextExtraction()
{
    JobPtr ended;
    bool started = false;
    {
        Guard a (activeExtractionLock);

        if (activeExtraction != nullptr && ! activeExtraction->isThreadRunning())
        {
            // A failed expansion marks nothing downloaded.
            if (activeExtraction->hasSucceeded())
            {
                Guard f (finishedExtractionsLock);
                // Stored before the change message goes out, so a listener that answers by calling
                // commitFinishedExtractions finds the id.
                finishedExtractions.push_back (activeExtraction->getSourceId());
            }

            ended = std::move (activeExtraction);
        }

        Guard e (extractionQueueLock);

        if (activeExtraction == nullptr && ! extractionQueue.empty())
        {
            activeExtraction = std::move (extractionQueue.front());
            extractionQueue.pop_front();
            advanceTaskState (activeExtraction->getTaskId());
            // Started with the slot's lock held, so cancelExtraction cannot take out a job that is
            // in the slot but not yet running.
            activeExtraction->startThread();
            started = true;
        }
    }

    const auto hadEnded = ended != nullptr;
    if (hadEnded)
    {
        // The job is destroyed after both locks are released. hadEnded was saved before, as the
        // pointer is null from here on.
        ended.reset();
        sendChangeMessage();
    }

    // The ended job no longer makes its product busy: views that wait for
    // the product hear it here, failed or not.
    if (started || hadEnded)
        sendTaskStatusChange();
}

void ProductDownloadService::removeFirstFinishedTask()
{
    // Declared outside the locked block, so the record is destroyed after the lock is released.
    Record done;
    {
        Guard f (finishedTasksLock);

        for (auto it = finishedTasks.begin(); it != finishedTasks.end(); ++it)
        {
            // A transfer still running is passed over, which keeps the scheduler from waiting for
            // its thread. A record without a transfer was withdrawn before its start and can go at
            // once.
            if ((*it)->transfer == nullptr || (*it)->transfer->hasEnded())
            {
                done = std::move (*it);
                finishedTasks.erase (it);
                break;
            }
        }
    }
}

// Takes ownership of a record that has left its list. The wake makes sure the scheduler comes
// round to destroy it, even if it had gone idle.
void ProductDownloadService::park (Record record)
{
    {
        Guard f (finishedTasksLock);
        finishedTasks.push_back (std::move (record));
    }

    wake (pollIntervalMs);
}

//==============================================================================
void ProductDownloadService::onMessageThreadLater (std::function<void()> function)
{
    // The posted functions capture a bare this. Once the service and its alive flag are gone, the
    // weak pointer no longer locks and the function is dropped.
    juce::MessageManager::callAsync ([weak = std::weak_ptr<bool> (alive), function = std::move (function)]
                                     {
                                         if (weak.lock() != nullptr)
                                             function(); });
}

// Compares addresses without following the given pointer, which may be stale. A starter posted for
// launch 1 finds nothing if the record has since been queued again and passed on as launch 2.
ProductDownloadService::PendingDownload* ProductDownloadService::findLaunch (RecordList& list, PendingDownload* record, int launch)
{
    for (auto& r : list)
        if (r.get() == record && r->launches == launch)
            return r.get();

    return nullptr;
}

void ProductDownloadService::startFromList (RecordList& list, RankedMutex& lock, PendingDownload* record, int launch,
                                            DownloadTransfer::Listener& listener)
{
    // A retried record still holds its last transfer, which has called back
    // already; it goes after the lock is released.
    std::unique_ptr<DownloadTransfer> previous;
    {
        Guard l (lock);

        if (auto* r = findLaunch (list, record, launch))
        {
            previous = std::move (r->transfer);
            // Created and stored under the lock, so a callback that takes the same lock to find
            // its record by transfer waits until the pointer is in place.
            r->transfer = std::make_unique<DownloadTransfer> (r->url, r->staged, listener, r->limits);
        }
    }
}

// Does for the archive slot what startFromList does for a list. The slot may be empty or hold
// another archive by now, and then nothing starts.
void ProductDownloadService::startArchive (PendingDownload* record, int launch)
{
    std::unique_ptr<DownloadTransfer> previous;
    {
        Guard a (activeArchiveLock);

        if (activeArchive != nullptr && activeArchive.get() == record && activeArchive->launches == launch)
        {
            previous = std::move (activeArchive->transfer);
            activeArchive->transfer = std::make_unique<DownloadTransfer> (activeArchive->url, activeArchive->staged, zipListener);
        }
    }
}

} // namespace vexa
