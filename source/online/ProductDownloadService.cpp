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
    destroying = true;
    shutdown();
    taskStatus.removeChangeListener (this);
    alive.reset();

    // Transfers still running are stopped here, with no lock held: their
    // last callbacks find nothing and do nothing.
    RecordList previews, samples, finished;
    {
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
    archiveBaseUrl = baseUrl;
}

void ProductDownloadService::setContentDownloadFolder (const juce::File& folder)
{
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

    if (! thread.isThreadRunning())
        thread.startThread();
}

//==============================================================================
CurrentTask::Ptr ProductDownloadService::storeTask (int sourceId, const juce::String& url, DownloadTaskState state)
{
    Guard s (statusMapLock);
    auto& entry = statusMap[CurrentTask::taskIdOf (url)];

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
        record->staged = getDownloadsFolder().getChildFile (DownloadFiles::safeComponent (item->getDownloadName()) + stagedSuffix());
        record->target = file;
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
    wake (0);
}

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
            record->target = cached;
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
    const auto id = CurrentTask::taskIdOf (url);
    const auto sourceId = sourceIdOfProduct (productId);
    const auto archive = getDownloadsFolder().getChildFile (CurrentTask::hexNameOf (url) + ".zip");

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

    cancelZipDownload();
    cancelExtraction();
}

//==============================================================================
int ProductDownloadService::useTimeSlice()
{
    {
        Guard w (wakeLock);
        wakePending = false;
    }

    startNextPreviewDownload();
    startNextSampleDownload();
    startNextZipDownload();
    startNextExtraction();
    removeFirstFinishedTask();

    if (hasQueuedPreviewsOrSamples())
        return 0;

    bool idle = false;
    {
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

int ProductDownloadService::getRunningSampleCount()
{
    Guard a (activeSamplesLock);
    return (int) activeSamples.size();
}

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
        log ("ProductDownloadService:: starting item preview download : " + record->url);
        started = record.get();
        launch = ++record->launches;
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

        if (sampleQueue.empty() || (int) activeSamples.size() >= maxRunningSamples)
            return;

        auto record = std::move (sampleQueue.front());
        sampleQueue.pop_front();
        log ("ProductDownloadService:: starting item sample download : " + record->url);
        advanceTaskState (CurrentTask::taskIdOf (record->url));
        started = record.get();
        launch = ++record->launches;
        activeSamples.push_back (std::move (record));
    }

    sendTaskStatusChange();
    onMessageThreadLater ([this, started, launch]
                          { startFromList (activeSamples, activeSamplesLock, started, launch, sampleListener); });
}

void ProductDownloadService::startNextZipDownload()
{
    PendingDownload* started = nullptr;
    int launch = 0;
    {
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

void ProductDownloadService::startNextExtraction()
{
    JobPtr ended;
    bool started = false;
    {
        Guard a (activeExtractionLock);

        if (activeExtraction != nullptr && ! activeExtraction->isThreadRunning())
        {
            // A failed expansion keeps its archive and marks nothing downloaded.
            if (activeExtraction->hasSucceeded())
            {
                Guard f (finishedExtractionsLock);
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
            activeExtraction->startThread();
            started = true;
        }
    }

    if (ended != nullptr)
    {
        ended.reset();
        sendChangeMessage();
    }

    if (started)
        sendTaskStatusChange();
}

void ProductDownloadService::removeFirstFinishedTask()
{
    Record done;
    {
        Guard f (finishedTasksLock);

        for (auto it = finishedTasks.begin(); it != finishedTasks.end(); ++it)
        {
            if ((*it)->transfer == nullptr || (*it)->transfer->hasEnded())
            {
                done = std::move (*it);
                finishedTasks.erase (it);
                break;
            }
        }
    }
}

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
    juce::MessageManager::callAsync ([weak = std::weak_ptr<bool> (alive), function = std::move (function)]
                                     {
                                         if (weak.lock() != nullptr)
                                             function(); });
}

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
            r->transfer = std::make_unique<DownloadTransfer> (r->url, r->staged, listener);
        }
    }
}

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

//==============================================================================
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

void ProductDownloadService::previewFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    auto record = takeActivePreview (transfer);

    if (record == nullptr)
        return;

    const auto item = record->item;
    const auto fileId = record->fileId;

    if (outcome == DownloadTransfer::Outcome::succeeded && DownloadFiles::moveIntoPlace (record->staged, record->target))
    {
        log ("ProductDownloadService:: preview download complete : " + record->url);
        notice (fileId, item, [] (AudioLibraryItem& i)
                { i.setPreviewQueued (false); });
        park (std::move (record));
        return;
    }

    record->staged.deleteFile();
    const auto errors = ++record->errorCount;
    log ("ProductDownloadService:: " + juce::String (errors) + " error(s) downloading preview : " + record->url);

    if (outcome != DownloadTransfer::Outcome::noConnection && errors < maxAttempts)
    {
        {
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

    int fileId = -1;
    ItemPtr item;
    {
        Guard a (activeSamplesLock);

        for (auto& record : activeSamples)
        {
            if (record->transfer.get() == &transfer)
            {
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
                    i.setBytesReceived ((uint64_t) juce::jmax ((juce::int64) 0, received));
                    i.setTotalBytes ((uint64_t) juce::jmax ((juce::int64) 0, total)); });
}

void ProductDownloadService::sampleFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    if (stopped)
        return;

    if (outcome != DownloadTransfer::Outcome::succeeded)
    {
        sampleDownloadFailed (transfer, outcome);
        return;
    }

    auto record = takeActiveSample (transfer);

    if (record == nullptr)
        return;

    log ("ProductDownloadService:: sample download complete : " + record->url);

    bool placed = false;
    const auto source = services.library.getSource (record->sourceId);

    if (source == nullptr)
        log ("ProductDownloadService:: the sample's library source is gone : " + record->url);
    else if (! DownloadFiles::isInside (record->target, source->getRoot()))
        log ("ProductDownloadService:: refused a sample outside its library folder : " + record->target.getFullPathName());
    else
    {
        const auto folder = record->target.getParentDirectory();
        // Samples of one folder end together: another transfer may make the
        // folder, or any folder above it, between our look and our try. A
        // folder that exists by then is as good as one made here.
        std::error_code error;
        std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
        placed = folder.isDirectory() && DownloadFiles::moveIntoPlace (record->staged, record->target);

        if (! placed)
            log ("ProductDownloadService:: cannot move the sample into place : " + record->target.getFullPathName());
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
        Guard c (completedItemsLock);
        completedItems.emplace_back (record->item, (int) status);
    }
    sendChangeMessage();
    park (std::move (record));
}

void ProductDownloadService::sampleDownloadFailed (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    Record record;
    int errors = 0;
    {
        // Out of the running list and back into the queue in one step.
        Guard q (sampleQueueLock);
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
        log ("ProductDownloadService:: " + juce::String (errors) + " error(s) downloading sample : " + record->url);

        if (outcome != DownloadTransfer::Outcome::noConnection && errors < maxAttempts)
        {
            sampleQueue.push_front (std::move (record));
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
    onMessageThread ([this, fileId]
                     { services.data.files().setFileStatus (fileId, DownloadStatus::remote); });
    park (std::move (record));
}

void ProductDownloadService::archiveProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total)
{
    Guard a (activeArchiveLock);

    if (activeArchive != nullptr && activeArchive->transfer.get() == &transfer)
    {
        activeArchive->bytesReceived = received;
        activeArchive->totalBytes = total;
        setTaskProgress (CurrentTask::taskIdOf (activeArchive->url), total > 0 ? (float) received / (float) total : 0.0f);
    }
}

void ProductDownloadService::archiveFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome)
{
    Record done;
    bool retry = false;
    {
        Guard a (activeArchiveLock);

        if (activeArchive == nullptr || activeArchive->transfer.get() != &transfer)
            return;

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
                log ("ProductDownloadService:: cannot rename the downloaded zip : " + activeArchive->staged.getFullPathName());
                activeArchive->staged.deleteFile();
                setTaskState (id, taskError);
            }

            done = std::move (activeArchive);
        }
        else
        {
            const auto errors = ++activeArchive->errorCount;
            log ("ProductDownloadService:: " + juce::String (errors) + " error(s) downloading zip : " + activeArchive->url);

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

    wake (retry ? 0 : queuedArchiveDelayMs);
}

//==============================================================================
void ProductDownloadService::cancelDownload (const CurrentTask::Ptr& task)
{
    if (task == nullptr)
        return;

    const auto id = task->id;
    const auto matches = [id] (const Record& r)
    { return CurrentTask::taskIdOf (r->url) == id; };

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

    for (auto* list : { &activeSamples, &sampleQueue })
    {
        auto record = takeFirst (*list, list == &activeSamples ? activeSamplesLock : sampleQueueLock);

        if (record == nullptr)
            continue;

        services.data.files().setFileStatus (record->fileId, DownloadStatus::remote);
        notice (record->fileId, record->item, [] (AudioLibraryItem& i)
                { i.setDownloadStatus (DownloadStatus::remote); });

        if (record->transfer != nullptr)
            record->transfer->cancel();

        park (std::move (record));
    }

    if (auto archive = takeFirst (archiveQueue, archiveQueueLock))
        park (std::move (archive));

    eraseTask (id);
    sendTaskStatusChange();
}

void ProductDownloadService::cancelSampleDownload (const ItemPtr& item)
{
    if (item == nullptr)
        return;

    item->setDownloadStatus (DownloadStatus::remote);
    item->sendChangeMessage();
    services.data.files().setFileStatus (item->getListId(), DownloadStatus::remote);

    juce::String url;
    {
        Guard a (activeSamplesLock);

        for (auto it = activeSamples.begin(); it != activeSamples.end(); ++it)
        {
            if ((*it)->item == item)
            {
                url = (*it)->url;

                if ((*it)->transfer != nullptr)
                    (*it)->transfer->cancel();

                Guard f (finishedTasksLock);
                finishedTasks.push_back (std::move (*it));
                activeSamples.erase (it);
                break;
            }
        }
    }

    if (url.isEmpty())
        return;

    eraseTask (CurrentTask::taskIdOf (url));
    sendTaskStatusChange();
    wake (pollIntervalMs);
}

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

    job.reset();
    eraseTask (task->id);
    sendTaskStatusChange();
}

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
    job->waitForThreadToExit (cancelExtractionWaitMs);
    const auto id = job->getTaskId();
    job.reset();
    eraseTask (id);
    sendTaskStatusChange();
}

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

            if (state == sampleDownloading || state == archiveDownloading || state == expanding)
                rows.insert (rows.begin(), task);
            else
                rows.push_back (task);
        }
    }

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

//==============================================================================
void ProductDownloadService::downloadAllSamples (juce::int64 productId)
{
    if (downloadAllRemaining != 0)
        return;

    const auto source = services.library.findSourceByProductId (productId);

    if (source == nullptr)
    {
        log ("ProductDownloadService::downloadAllSamples no library source for productId : " + juce::String (productId));
        return;
    }

    try
    {
        auto writer = services.data.getDatabase();
        writer.database().exec ("CREATE TEMPORARY TABLE IF NOT EXISTS samples_to_download (`id` INTEGER NOT NULL PRIMARY KEY );");
        writer.database().exec ("REPLACE INTO samples_to_download (`id`) SELECT `id` FROM files WHERE status = 5 AND source_id = "
                                + juce::String (source->getId()).toStdString());
    }
    catch (const std::exception& e)
    {
        log ("ProductDownloadService::downloadAllSamples exception : " + juce::String (e.what()));
        return;
    }

    downloadAllRemaining = -1;
    downloadAllProductId = productId;
    sendChangeMessage();
}

void ProductDownloadService::processDownloadingAllSamples (LocalSearchService& search)
{
    processDownloadingAllSamples ([&search] (int fileId)
                                  { return search.getItem (fileId); });
}

void ProductDownloadService::processDownloadingAllSamples (const std::function<ItemPtr (int fileId)>& getItem)
{
    // Nothing to feed unless a run was started (the table may not exist yet).
    if (paused || downloadAllRemaining == 0)
        return;

    const auto running = getRunningSampleCount();

    try
    {
        std::vector<int> ids;
        {
            auto writer = services.data.getDatabase();
            SQLite::Statement query (writer.database(), "SELECT `id` from samples_to_download LIMIT "
                                                            + juce::String (juce::jmax (0, maxRunningSamples - running)).toStdString());

            while (query.executeStep())
                ids.push_back (query.getColumn (0).getInt());
        }

        for (const auto id : ids)
        {
            const auto item = getItem (id);
            const auto source = item != nullptr ? services.library.getSource (item->getSourceId()) : nullptr;

            if (source != nullptr)
                downloadSample (item, source->getProductId());
            else
                log ("ProductDownloadService::processDownloadingAllSamples skipped file without item or source : " + juce::String (id));

            auto writer = services.data.getDatabase();
            writer.database().exec ("DELETE FROM samples_to_download WHERE id = " + juce::String (id).toStdString());
        }

        int remaining = 0;
        {
            auto writer = services.data.getDatabase();
            SQLite::Statement count (writer.database(), "SELECT count(*) FROM samples_to_download");

            if (count.executeStep())
                remaining = count.getColumn (0).getInt();
        }

        downloadAllRemaining = remaining;

        if (remaining == 0)
            downloadAllProductId = noProduct;

        sendTaskStatusChange();
    }
    catch (const std::exception& e)
    {
        log ("ProductDownloadService::processDownloadingAllSamples exception : " + juce::String (e.what()));
    }
}

void ProductDownloadService::cancelDownloadAllQueue()
{
    try
    {
        auto writer = services.data.getDatabase();
        writer.database().exec ("DELETE FROM samples_to_download");
    }
    catch (const std::exception& e)
    {
        log ("ProductDownloadService::cancelDownloadAllQueue exception : " + juce::String (e.what()));
        return;
    }

    std::vector<std::pair<juce::int64, ItemPtr>> running;
    {
        Guard a (activeSamplesLock);

        for (auto& record : activeSamples)
            running.emplace_back (record->productId, record->item);
    }

    for (auto& [productId, item] : running)
        if (productId == downloadAllProductId)
            cancelSampleDownload (item);

    downloadAllRemaining = 0;
    downloadAllProductId = noProduct;

    if (paused)
    {
        paused = false;
        sendChangeMessage();
    }

    sendTaskStatusChange();
}

void ProductDownloadService::togglePause()
{
    paused = ! paused;
    sendChangeMessage();
}

void ProductDownloadService::commitCompletedDownloads()
{
    std::vector<std::pair<ItemPtr, int>> done;
    {
        Guard c (completedItemsLock);
        done.swap (completedItems);
    }

    // Every status first, then the sources.
    std::set<int> sourceIds;

    for (auto& [item, status] : done)
    {
        services.data.files().setFileStatus (item->getListId(), status);

        if (status == DownloadStatus::downloaded)
            sourceIds.insert (item->getSourceId());
    }

    for (const auto sourceId : sourceIds)
    {
        const auto source = services.library.getSource (sourceId);

        if (source == nullptr)
        {
            log ("ProductDownloadService:: commit skipped a removed source : " + juce::String (sourceId));
            continue;
        }

        bool firstSample = false;

        if (! source->hasStatus (SourceStatus::HasContent))
        {
            services.library.postSourceAction (0);
            source->setStatusBits (SourceStatus::HasContent, true);
            firstSample = true;
        }

        if (services.data.files().countUndownloadedFiles (sourceId) == 0)
        {
            source->setStatusBits (SourceStatus::FullyDownloaded, true);
            services.data.sources().setSourceStatus (sourceId, source->getStatus());
        }
        else if (firstSample)
        {
            services.data.sources().setSourceStatus (sourceId, source->getStatus());
        }
    }
}

bool ProductDownloadService::commitFinishedExtractions()
{
    bool any = false;

    for (;;)
    {
        int sourceId = -1;
        {
            Guard f (finishedExtractionsLock);

            if (finishedExtractions.empty())
                break;

            sourceId = finishedExtractions.front();
            finishedExtractions.erase (finishedExtractions.begin());
        }

        const auto source = services.library.getSource (sourceId);

        if (source == nullptr)
        {
            log ("ProductDownloadService:: commit skipped an expansion without a source : " + juce::String (sourceId));
            continue;
        }

        source->setStatusBits (SourceStatus::HasContent | SourceStatus::FullyDownloaded, true);
        services.data.sources().setSourceStatus (sourceId, source->getStatus());
        services.data.files().setSourceFilesDownloaded (sourceId);
        any = true;
    }

    return any;
}

} // namespace vexa
