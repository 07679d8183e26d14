// ProductDownloadService, continued: cancels and the task-status map the downloads window reads.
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

// Withdraws samples, archives and expansions that wait or run, and serves the status map to its
// listeners. A cancel moves the record or job out of its list under that list's lock, so the
// scheduler no longer finds it, and then erases the task's row and announces the change. Records
// end in finishedTasks, where the scheduler destroys them once their transfer has ended; expansion
// jobs are destroyed here. The task id computed from the URL ties a record to its row.
void ProductDownloadService::cancelDownload (const CurrentTask::Ptr& task)
{
    if (task == nullptr)
        return;

    const auto id = task->id;
    const auto matches = [id] (const Record& r)
    { return CurrentTask::taskIdOf (r->url) == id; };

    // Hands the record out of the locked part, so what follows runs without the list's lock. An
    // empty Record means that nothing matched.
    const auto takeFirst = [&matches] (RecordList& list, RankedMutex& lock)
    {
        Guard l (lock);
        const auto found = std::find_if (list.begin(), list.end(), matches);

        if (found == list.end())
            return Record();

        auto record = std::move (*found);
        list.erase (found);
        return record;
    };

    // The loop goes on after a hit, so a record with the same URL in the other list is withdrawn
    // too. The two locks are taken one after the other, not nested, which is why the running list
    // may come first despite its higher rank.
    for (auto* list : { &activeSamples, &sampleQueue })
    {
        auto record = takeFirst (*list, list == &activeSamples ? activeSamplesLock : sampleQueueLock);

        if (record == nullptr)
            continue;

        services.data.files().setFileStatus (record->fileId, DownloadStatus::remote);
        notice (record->fileId, record->item, [] (AudioLibraryItem& i)
                { i.setDownloadStatus (DownloadStatus::remote); });

        // There is no transfer yet while the record waits for its first start; the starter already
        // posted for it then finds no such record in the list and does nothing.
        if (record->transfer != nullptr)
            record->transfer->cancel();

        // Destroying a transfer waits for its thread, so that is left to the scheduler instead of
        // blocking here.
        park (std::move (record));
    }

    // Looks at waiting archives; the one in the active slot is stopped by cancelZipDownload.
    if (auto archive = takeFirst (archiveQueue, archiveQueueLock))
        park (std::move (archive));

    eraseTask (id);
    sendTaskStatusChange();
}

// Finds the record by the item object itself, not by file id. The item and the database go back to
// remote even when no record is found; the row and the scheduler are touched after a hit only.
void ProductDownloadService::cancelSampleDownload (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    item->setDownloadStatus (DownloadStatus::remote);
    item->sendChangeMessage();
    services.data.files().setFileStatus (item->getListId(), DownloadStatus::remote);

    // A record still waiting for a slot goes too: the item shows as
    // downloading from the moment it is queued, and a cancel that let it
    // start later would leave it downloaded.
    juce::String url;
    Record waiting;
    {
        // Both locks are held together, in rank order, so the scheduler cannot move the record
        // from the queue to the running list between the two searches.
        Guard q (sampleQueueLock);
        Guard a (activeSamplesLock);

        for (auto it = activeSamples.begin(); it != activeSamples.end(); ++it)
        {
            if ((*it)->item == item)
            {
                url = (*it)->url;

                if ((*it)->transfer != nullptr)
                    (*it)->transfer->cancel();

                // Pushed directly, since park would also call wake while the sample locks are
                // held; the wake at the end of the method makes up for it.
                Guard f (finishedTasksLock);
                finishedTasks.push_back (std::move (*it));
                activeSamples.erase (it);
                break;
            }
        }

        for (auto it = sampleQueue.begin(); it != sampleQueue.end(); ++it)
        {
            if ((*it)->item == item)
            {
                url = (*it)->url;
                waiting = std::move (*it);
                sampleQueue.erase (it);
                break;
            }
        }
    }

    if (waiting != nullptr)
        park (std::move (waiting));

    if (url.isEmpty())
        return;

    eraseTask (CurrentTask::taskIdOf (url));
    sendTaskStatusChange();
    wake (pollIntervalMs);
}

// Empties the single archive slot, which lets startNextZipDownload fill it with the next waiting
// archive on a later pass.
void ProductDownloadService::cancelZipDownload()
{
    Record record;
    {
        Guard a (activeArchiveLock);

        if (activeArchive == nullptr)
            return;

        if (activeArchive->transfer != nullptr)
            activeArchive->transfer->cancel();

        record = std::move (activeArchive);
    }

    // The id has to be read before park takes the record away.
    const auto id = CurrentTask::taskIdOf (record->url);
    park (std::move (record));
    sendChangeMessage();
    eraseTask (id);
    sendTaskStatusChange();
}

void ProductDownloadService::cancelQueuedExtraction (const CurrentTask::Ptr& task)
{
    if (task == nullptr)
        return;

    JobPtr job;
    {
        Guard e (extractionQueueLock);

        for (auto it = extractionQueue.begin(); it != extractionQueue.end(); ++it)
        {
            if ((*it)->getTaskId() == task->id)
            {
                job = std::move (*it);
                extractionQueue.erase (it);
                break;
            }
        }
    }

    // Outside the queue's lock, because a job must not be destroyed while one is held. With no
    // match this does nothing.
    job.reset();
    eraseTask (task->id);
    sendTaskStatusChange();
}

// Taking the job out of the slot first also keeps startNextExtraction from seeing it end, so its
// source is not put in finishedExtractions and nothing gets marked as downloaded.
void ProductDownloadService::cancelExtraction()
{
    JobPtr job;
    {
        Guard a (activeExtractionLock);
        job = std::move (activeExtraction);
    }

    if (job == nullptr)
        return;

    // Waited for with no lock of ours held: the job's messages need none.
    job->signalThreadShouldExit();
    // Gives the thread up to 5000 ms to notice the exit signal before the job is destroyed.
    job->waitForThreadToExit (cancelExtractionWaitMs);
    const auto id = job->getTaskId();
    job.reset();
    eraseTask (id);
    sendTaskStatusChange();
}

// Covers archives and expansions, running or waiting; single samples of the product do not count.
// One lock is released before the next is taken, so the look-ups need not follow the rank order.
bool ProductDownloadService::isProductBusy (juce::int64 productId)
{
    {
        Guard a (activeArchiveLock);
        if (activeArchive != nullptr && activeArchive->productId == productId)
            return true;
    }
    {
        Guard a (activeExtractionLock);
        if (activeExtraction != nullptr && activeExtraction->getProductId() == productId)
            return true;
    }
    {
        Guard q (archiveQueueLock);
        for (auto& record : archiveQueue)
            if (record->productId == productId)
                return true;
    }

    Guard e (extractionQueueLock);

    for (auto& job : extractionQueue)
        if (job->getProductId() == productId)
            return true;

    return false;
}

std::vector<CurrentTask::Ptr> ProductDownloadService::getTaskStates()
{
    std::vector<CurrentTask::Ptr> rows;
    {
        Guard s (statusMapLock);

        for (auto& [id, task] : statusMap)
        {
            const auto state = task->state.load();

            // Inserting at the front turns the map's ascending ids round for running tasks. With 1
            // and 9 waiting and 3 and 7 running, the rows become 7, 3, 1, 9.
            if (state == sampleDownloading || state == archiveDownloading || state == expanding)
                rows.insert (rows.begin(), task);
            else
                rows.push_back (task);
        }
    }

    // The count is -1 between the start of a run and its first count, and no row is shown then.
    // The row is built anew on each call and is not in the status map.
    if (downloadAllRemaining > 0)
    {
        auto row = std::make_shared<CurrentTask> (0, CurrentTask::taskIdOf ({}), juce::String (downloadAllRemaining));
        row->state = downloadAllRow;
        rows.insert (rows.begin(), row);
    }

    return rows;
}

void ProductDownloadService::addTaskListener (juce::ChangeListener* listener)
{
    taskStatus.addChangeListener (listener);
}

void ProductDownloadService::removeTaskListener (juce::ChangeListener* listener)
{
    taskStatus.removeChangeListener (listener);
}

void ProductDownloadService::sendTaskStatusChange()
{
    taskStatus.sendChangeMessage();
}

// Drops the rows whose task has finished, whichever broadcaster called. Announcing after an erase
// only means that a further call, finding nothing to erase, stays silent.
void ProductDownloadService::changeListenerCallback (juce::ChangeBroadcaster*)
{
    bool erased = false;
    {
        Guard s (statusMapLock);

        for (auto it = statusMap.begin(); it != statusMap.end();)
        {
            if (it->second->state.load() == taskFinished)
            {
                it = statusMap.erase (it);
                erased = true;
            }
            else
                ++it;
        }
    }

    if (erased)
        sendTaskStatusChange();
}

} // namespace vexa
