/*
 * Queues sample, preview and pack archive downloads and leaves the work to a time-slice thread
 * that wake() registers with and starts. A request looks first for a finished file, then for a
 * matching queued or running record, and adds a record only when it finds neither. Samples and
 * archives also get a status entry under an id taken from the URL. Transfer callbacks come in
 * through small listener classes that forward to the service, and changes sent through notice()
 * reach items on the message thread. The locks on queues and active work are released before the
 * thread is woken.
 */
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

    // One counter for the whole process, atomic because requests may come from several threads.
    // The first suffix is ".1.part" and the twenty-sixth ".1a.part".
    std::atomic<juce::uint32> stagedSerial { 0 };

    // Every transfer writes a name of its own, so a cancelled transfer that
    // is still winding down never touches the file of the next one.
    juce::String stagedSuffix()
    {
        return "." + juce::String::toHexString ((juce::uint32) ++stagedSerial) + ".part";
    }
} // namespace

//==============================================================================
void ProductDownloadService::PreviewFinishedListener::transferFinished (DownloadTransfer& t, DownloadTransfer::Outcome o)
{
    service.previewFinished (t, o);
}

void ProductDownloadService::SampleProgressFinishedListener::transferProgress (DownloadTransfer& t, juce::int64 r, juce::int64 n)
{
    service.sampleProgress (t, r, n);
}

void ProductDownloadService::SampleProgressFinishedListener::transferFinished (DownloadTransfer& t, DownloadTransfer::Outcome o)
{
    service.sampleFinished (t, o);
}

void ProductDownloadService::ZipProgressFinishedListener::transferProgress (DownloadTransfer& t, juce::int64 r, juce::int64 n)
{
    service.archiveProgress (t, r, n);
}

void ProductDownloadService::ZipProgressFinishedListener::transferFinished (DownloadTransfer& t, DownloadTransfer::Outcome o)
{
    service.archiveFinished (t, o);
}

//==============================================================================
ProductDownloadService::ProductDownloadService (Services servicesToUse)
    : services (servicesToUse)
{
    taskStatus.addChangeListener (this);
}

ProductDownloadService::~ProductDownloadService()
{
    // Set before shutdown() because wake() starts the thread whenever it is not running; a wake()
    // that begins after this line returns at once.
    destroying = true;
    shutdown();
    taskStatus.removeChangeListener (this);
    // Calls posted by onMessageThread() but not yet run hold a weak pointer to this. Once it is
    // gone they skip their function, which may have captured the service.
    alive.reset();

    // Transfers still running are stopped here, with no lock held: their
    // last callbacks find nothing and do nothing.
    RecordList previews, samples, finished;
    {
        // The swap only empties the member. The records are destroyed when the three local lists
        // go out of scope at the end of the destructor, while the members their callbacks use
        // still exist.
        Guard p (activePreviewsLock);
        previews.swap (activePreviews);
    }
    {
        Guard s (activeSamplesLock);
        samples.swap (activeSamples);
    }
    {
        Guard f (finishedTasksLock);
        finished.swap (finishedTasks);
    }
}

void ProductDownloadService::setItemNotices (ItemNotices notices)
{
    itemNotices = std::move (notices);
}

void ProductDownloadService::setArchiveBaseUrl (const juce::String& baseUrl)
{
    // Joined to the archive path as it stands in downloadPackZip(), so one of the two has to
    // supply the slash between them.
    archiveBaseUrl = baseUrl;
}

void ProductDownloadService::setContentDownloadFolder (const juce::File& folder)
{
    // makeJob() copies the folder under the same lock, so a change reaches only the expansion jobs
    // made after it.
    const std::lock_guard<std::mutex> sl (folderLock);
    contentDownloadFolder = folder;
}

juce::File ProductDownloadService::getDownloadsFolder()
{
    return DownloadFiles::getDownloadsFolder();
}

juce::File ProductDownloadService::getPreviewsFolder()
{
    return vexa::getPreviewsFolder();
}

void ProductDownloadService::log (const juce::String& text)
{
    services.log.log (text);
}

//==============================================================================
void ProductDownloadService::onMessageThread (std::function<void()> function)
{
    // On the message thread the function has run by the time this returns; from other threads it
    // runs later. Callers therefore must not hold a lock that the function may need.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        function();
        return;
    }

    juce::MessageManager::callAsync ([weak = std::weak_ptr<bool> (alive), function = std::move (function)]
                                     {
                                         if (weak.lock() != nullptr)
                                             function(); });
}

void ProductDownloadService::notice (int fileId, const ItemPtr& item, ItemChange change)
{
    onMessageThread ([this, fileId, item, change = std::move (change)]
                     {
                         // Checked when the call runs, not when it was posted. With a handler set,
                         // the change goes out by file id and the item is not touched here; with
                         // neither handler nor item, the change is dropped.
                         if (itemNotices)
                         {
                             itemNotices (fileId, change);
                             return;
                         }

                         if (item != nullptr)
                         {
                             change (*item);
                             item->sendChangeMessage();
                         } });
}

void ProductDownloadService::wake (int delayMs)
{
    if (destroying)
        return;

    Guard w (wakeLock);
    wakePending = true;

    // A wake never puts off a slice that is due sooner: the framework would
    // move the due time out to the new delay.
    if (! registered || delayMs == 0)
        thread.addTimeSliceClient (this, delayMs);

    registered = true;

    // Started on demand with wakeLock still held, so two simultaneous wakes cannot both find the
    // thread stopped.
    if (! thread.isThreadRunning())
        thread.startThread();
}

//==============================================================================
CurrentTask::Ptr ProductDownloadService::storeTask (int sourceId, const juce::String& url, DownloadTaskState state)
{
    Guard s (statusMapLock);
    auto& entry = statusMap[CurrentTask::taskIdOf (url)];

    // A repeated URL reuses its entry, so holders of the old pointer see progress go back to 0 and
    // the new state. The source id is set only on creation; a later call with a different one does
    // not change it.
    if (entry == nullptr)
        entry = std::make_shared<CurrentTask> (sourceId, url);

    entry->progress = 0.0f;
    entry->state = state;
    return entry;
}

CurrentTask::Ptr ProductDownloadService::findTask (int id)
{
    Guard s (statusMapLock);
    const auto found = statusMap.find (id);
    // Returns a shared pointer, so a task erased from the map in the meantime stays valid for the
    // caller, who changes it after the lock is released. An unknown id gives null, which the
    // setters ignore.
    return found != statusMap.end() ? found->second : nullptr;
}

void ProductDownloadService::setTaskState (int id, DownloadTaskState state)
{
    if (auto task = findTask (id))
        task->state = state;
}

void ProductDownloadService::advanceTaskState (int id)
{
    if (auto task = findTask (id))
    {
        const auto state = task->state.load();

        // Relies on the enumerator after each of these queued states being the one it moves on to,
        // so the order of DownloadTaskState matters here. Tasks in other states are left as they
        // are.
        if (state == sampleQueued || state == archiveQueued || state == expansionQueued)
            task->state = state + 1;
    }
}

void ProductDownloadService::setTaskProgress (int id, float progress)
{
    if (auto task = findTask (id))
        task->progress = progress;
}

void ProductDownloadService::eraseTask (int id)
{
    Guard s (statusMapLock);
    statusMap.erase (id);
}

int ProductDownloadService::sourceIdOfProduct (juce::int64 productId) const
{
    const auto source = services.library.findSourceByProductId (productId);
    return source != nullptr ? source->getId() : -1;
}

ProductDownloadService::JobPtr ProductDownloadService::makeJob (juce::int64 productId, const juce::String& archiveUrl, CurrentTask::Ptr task)
{
    juce::File folder;
    {
        const std::lock_guard<std::mutex> sl (folderLock);
        folder = contentDownloadFolder;
    }

    // The job's callback captures this service, so a job must not outlive it; shutdown() clears
    // the waiting jobs and cancels the running one.
    return std::make_unique<ExpandZipJob> (productId, archiveUrl, std::move (task),
                                           ExpandZipJob::Context { services.library, services.log, getDownloadsFolder(), folder,
                                                                   [this]
                                                                   { sendTaskStatusChange(); } });
}

//==============================================================================
void ProductDownloadService::downloadSample (const ItemPtr& item, juce::int64 productId)
{
    if (item == nullptr)
    {
        log ("ProductDownloadService:: no item to download");
        return;
    }

    const auto fileId = item->getListId();
    const auto& file = item->getFile();

    if (file != juce::File() && file.existsAsFile())
    {
        // The file is already on disk, so only the status is put right. An item already marked as
        // downloaded causes no notice and no change message.
        if (item->getDownloadStatus() != DownloadStatus::downloaded)
        {
            notice (fileId, item, [] (AudioLibraryItem& i)
                    { i.setDownloadStatus (DownloadStatus::downloaded); });
            {
                Guard c (completedItemsLock);
                completedItems.emplace_back (item, (int) DownloadStatus::downloaded);
            }
            sendChangeMessage();
        }

        return;
    }

    {
        // Both lists at once, so a record passing between them is never missed.
        Guard q (sampleQueueLock);
        Guard a (activeSamplesLock);

        for (auto it = sampleQueue.begin(); it != sampleQueue.end(); ++it)
        {
            // Asking again moves a waiting item to the front: with A, B, C queued, a request for C
            // gives C, A, B. The erase invalidates the iterator, so the loop must end here. No
            // wake is needed, as the record was already waiting.
            if ((*it)->item == item)
            {
                auto record = std::move (*it);
                sampleQueue.erase (it);
                sampleQueue.push_front (std::move (record));
                return;
            }
        }

        for (auto& record : activeSamples)
            if (record->item == item)
                return;

        auto record = std::make_unique<PendingDownload>();
        record->item = item;
        record->productId = productId;
        record->fileId = fileId;
        record->sourceId = item->getSourceId();
        record->url = item->getDownloadUrl();
        // Exactly the size the pack's contents declared, when they declared one.
        record->limits = { item->getFileSize(), maxSampleBytes };
        // The unique suffix follows the full name, so "kick.wav" might be staged as
        // "kick.wav.1.part" in the downloads folder, while the target stays the item's own file.
        record->staged = getDownloadsFolder().getChildFile (DownloadFiles::safeComponent (item->getDownloadName()) + stagedSuffix());
        record->target = file;
        // Takes statusMapLock while both sample locks are held, so code holding statusMapLock must
        // not go on to take either of them.
        storeTask (record->sourceId, record->url, sampleQueued);
        sampleQueue.push_front (std::move (record));
    }

    // Told with no lock held: a notice may call back into the scheduler.
    notice (fileId, item, [] (AudioLibraryItem& i)
            {
                i.setPreviewQueued (false);
                i.setDownloadFailed (false);
                i.setDownloadStatus (DownloadStatus::downloading); });

    sendTaskStatusChange();
    // Comes after the record is queued, so a slice that runs at once finds it.
    wake (0);
}

// Returns true only when the preview is already in the cache. False covers the rest: just queued,
// waiting, in transfer, or without a link to fetch.
bool ProductDownloadService::downloadPreview (const ItemPtr& item)
{
    if (item == nullptr)
        return false;

    const auto& link = item->getPreviewUrl();
    const auto name = item->getPreviewName().isNotEmpty() ? item->getPreviewName() : SampleFile::previewNameFor (link);
    const auto cached = getPreviewsFolder().getChildFile (DownloadFiles::safeComponent (name));

    if (link.isNotEmpty() && cached.existsAsFile())
        return true;

    {
        Guard q (previewQueueLock);
        Guard a (activePreviewsLock);

        for (auto it = previewQueue.begin(); it != previewQueue.end(); ++it)
        {
            if ((*it)->item == item)
            {
                auto record = std::move (*it);
                previewQueue.erase (it);
                previewQueue.push_front (std::move (record));
                return false;
            }
        }

        for (auto& record : activePreviews)
            if (record->item == item)
                return false;

        if (link.isNotEmpty())
        {
            auto record = std::make_unique<PendingDownload>();
            record->item = item;
            record->fileId = item->getListId();
            record->sourceId = item->getSourceId();
            record->url = link;
            // No size is declared for a preview, so only the upper bound is given.
            record->limits = { 0, maxPreviewBytes };
            record->target = cached;
            // Staged beside its target with the real extension kept inside the new one: "loop.mp3"
            // gives "mp3" plus ".2.part", hence "loop.mp3.2.part". Without an extension, "loop"
            // becomes "loop.2.part".
            record->staged = cached.withFileExtension (cached.getFileExtension().substring (1) + stagedSuffix());
            item->setPreviewQueued (true);
            previewQueue.push_front (std::move (record));
        }
    }

    if (link.isNotEmpty())
    {
        wake (0);
        return false;
    }

    // With no link and no file on disk there is nothing to wait for, so the item is marked as
    // failed and its listeners are told directly. An item that is on disk is left unchanged.
    if (! item->existsOnDisk())
    {
        item->setPreviewQueued (true);
        item->setDownloadFailed (true);
        item->sendChangeMessage();
    }

    return false;
}

void ProductDownloadService::downloadPackZip (juce::int64 productId, const juce::String& archivePath)
{
    const auto url = WebRequest::escapeUrlPath (archiveBaseUrl + archivePath);
    // The id and the zip's name both come from the escaped URL, so a repeated request for the same
    // archive meets the same status entry and the same file.
    const auto id = CurrentTask::taskIdOf (url);
    const auto sourceId = sourceIdOfProduct (productId);
    const auto archive = getDownloadsFolder().getChildFile (CurrentTask::hexNameOf (url) + ".zip");

    // Transfers write to a staged name, so a file under the final name is taken as a complete
    // archive and only its expansion is queued.
    if (archive.existsAsFile())
    {
        log ("ProductDownloadService:: zip file downloaded already but not extracted");
        {
            // An expansion of this very archive that waits or runs is enough.
            Guard a (activeExtractionLock);
            Guard e (extractionQueueLock);

            if (activeExtraction != nullptr && activeExtraction->getTaskId() == id)
                return;

            for (auto& job : extractionQueue)
                if (job->getTaskId() == id)
                    return;

            // Expansions join at the back and keep their order of request, unlike downloads, which
            // go to the front.
            extractionQueue.push_back (makeJob (productId, url, storeTask (sourceId, url, expansionQueued)));
        }

        sendTaskStatusChange();
        wake (queuedArchiveDelayMs);
        return;
    }

    {
        Guard a (activeArchiveLock);

        if (activeArchive != nullptr && activeArchive->productId == productId && activeArchive->url == url)
            return;

        // activeArchiveLock stays held while the queue is searched, so an archive cannot become
        // the active one unnoticed between the two checks. The active lock comes first here,
        // whereas samples and previews lock their queue first.
        Guard q (archiveQueueLock);

        for (auto it = archiveQueue.begin(); it != archiveQueue.end(); ++it)
        {
            if ((*it)->productId == productId && (*it)->url == url)
            {
                auto record = std::move (*it);
                archiveQueue.erase (it);
                archiveQueue.push_front (std::move (record));
                return;
            }
        }

        auto record = std::make_unique<PendingDownload>();
        record->productId = productId;
        record->sourceId = sourceId;
        record->url = url;
        record->target = archive;
        record->staged = getDownloadsFolder().getChildFile (CurrentTask::hexNameOf (url) + ".zip" + stagedSuffix());
        archiveQueue.push_front (std::move (record));
        // Still under the queue lock, so the record cannot be taken from the queue before its
        // status entry exists.
        storeTask (sourceId, url, archiveQueued);
    }

    sendTaskStatusChange();
    wake (queuedArchiveDelayMs);
}

void ProductDownloadService::shutdown()
{
    stopped = true;
    // No time limit: the scheduler never blocks long, and killing it could
    // leave one of our locks held for ever.
    thread.stopThread (-1);

    // Each queue is swapped out under its lock and destroyed further down with none held, so a
    // last callback that needs a queue lock can still finish.
    RecordList previews, samples, archives;
    std::deque<JobPtr> jobs;
    {
        Guard p (previewQueueLock);
        previews.swap (previewQueue);
    }
    {
        Guard s (sampleQueueLock);
        samples.swap (sampleQueue);
    }
    {
        Guard z (archiveQueueLock);
        archives.swap (archiveQueue);
    }
    {
        Guard e (extractionQueueLock);
        jobs.swap (extractionQueue);
    }

    // A record sent back to its queue may still be finishing its last callback.
    previews.clear();
    samples.clear();
    archives.clear();
    jobs.clear();

    // Running work is cancelled last: with the scheduler stopped and the queues emptied, no
    // waiting archive or job takes its place. Active samples and previews are left to the
    // destructor.
    cancelZipDownload();
    cancelExtraction();
}

} // namespace vexa
