#pragma once

#include "online/CurrentTask.h"
#include "online/DownloadTransfer.h"
#include "online/ExpandZipJob.h"
#include "online/RankedMutex.h"
#include "state/PreviewsFolder.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vexa
{

class AudioLibraryItem;
class LibraryState;
class LocalDataService;
class LocalSearchService;
class MainLog;

// The process's one download scheduler for the store: pack samples (into the
// pack's library folder), previews (into the preview cache) and pack archives
// (expanded by ExpandZipJob). One waiting queue and one running list per
// kind; the "download scheduler" time-slice thread starts at most 6 samples,
// 1 archive and 1 expansion at a time, newest request first; each transfer
// runs on its own thread and is tried up to 3 times. Keeps a CurrentTask per
// visible task for the downloads window and tells every instance's items.
//
// Threads: the public operations, the starters, the notices and the commits
// run on the message thread; useTimeSlice on the scheduler thread; the
// transfer callbacks on their transfers' threads. Locks are RankedMutexes,
// always taken in the order of their ranks (LockRank) and never held while a
// transfer or a job is destroyed (which waits for its thread), so the
// callbacks that take them can always finish. The object itself is the
// download change broadcaster (a download completed, an expansion ended, the
// download-all queue changed); the task-status broadcaster announces changes
// of the status map.
class ProductDownloadService : public juce::ChangeBroadcaster,
                               private juce::ChangeListener,
                               private juce::TimeSliceClient
{
public:
    using ItemPtr = std::shared_ptr<AudioLibraryItem>;
    using ItemChange = std::function<void (AudioLibraryItem&)>;
    // Applies one change to every instance's cached item of the file and
    // sends its change message; message thread.
    using ItemNotices = std::function<void (int fileId, const ItemChange& change)>;

    struct Services
    {
        LibraryState& library;
        LocalDataService& data;
        MainLog& log;
    };

    explicit ProductDownloadService (Services services);
    ~ProductDownloadService() override;

    //==============================================================================
    // Set-up (message thread). Without notices, a change goes to the
    // scheduler's own item only.
    void setItemNotices (ItemNotices notices);
    // The address pack archive paths are appended to, ending in "/".
    void setArchiveBaseUrl (const juce::String& baseUrl);
    // The user's download folder, which decides the archive layout rule.
    void setContentDownloadFolder (const juce::File& folder);

    //==============================================================================
    // Downloads
    void downloadSample (const ItemPtr& item, juce::int64 productId);
    // True when the preview is cached already; else queues it.
    bool downloadPreview (const ItemPtr& item);
    void downloadPackZip (juce::int64 productId, const juce::String& archivePath);
    // Stops for good what waits and the archive and expansion that run;
    // running samples and previews end on their own and are ignored.
    void shutdown();

    static juce::File getDownloadsFolder();
    static juce::File getPreviewsFolder();

    //==============================================================================
    // Cancels and task status
    void cancelDownload (const CurrentTask::Ptr& task);
    void cancelSampleDownload (const ItemPtr& item);
    void cancelZipDownload();
    void cancelQueuedExtraction (const CurrentTask::Ptr& task);
    void cancelExtraction();
    bool isProductBusy (juce::int64 productId);
    // Running tasks first (descending id), then the others (ascending id),
    // after a download-all row while one runs.
    std::vector<CurrentTask::Ptr> getTaskStates();
    void addTaskListener (juce::ChangeListener* listener);
    void removeTaskListener (juce::ChangeListener* listener);
    void sendTaskStatusChange();

    //==============================================================================
    // Download-all queue and commits
    void downloadAllSamples (juce::int64 productId);
    void processDownloadingAllSamples (LocalSearchService& search);
    // The same with the instance's item look-up (the cached item or a new one).
    void processDownloadingAllSamples (const std::function<ItemPtr (int fileId)>& getItem);
    void cancelDownloadAllQueue();
    void togglePause();
    bool isPaused() const noexcept { return paused; }
    juce::int64 getDownloadAllProductId() const noexcept { return downloadAllProductId; }
    int getDownloadAllRemaining() const noexcept { return downloadAllRemaining; }
    void commitCompletedDownloads();
    bool commitFinishedExtractions();

    //==============================================================================
    int getRunningSampleCount();
    bool isIdle();

    static constexpr int maxRunningSamples = 6;
    // No sample or preview of the store comes near these.
    static constexpr juce::int64 maxSampleBytes = 2LL * 1024 * 1024 * 1024;
    static constexpr juce::int64 maxPreviewBytes = 64 * 1024 * 1024;
    // The preview cache is trimmed to its budget again after every step of new previews.
    static constexpr juce::int64 previewTrimStepBytes = vexa::previewsBudgetBytes / 10;
    static constexpr int maxAttempts = 3;
    static constexpr int queuedArchiveDelayMs = 500;
    static constexpr int pollIntervalMs = 500;
    static constexpr int cancelExtractionWaitMs = 5000;
    static constexpr juce::int64 noProduct = -2;

    // The lock order: a path holding several takes them in rank order.
    enum LockRank
    {
        previewQueueRank,
        sampleQueueRank,
        activePreviewsRank,
        activeSamplesRank,
        activeArchiveRank,
        archiveQueueRank,
        activeExtractionRank,
        extractionQueueRank,
        completedItemsRank,
        finishedTasksRank,
        finishedExtractionsRank,
        statusMapRank,
        wakeRank
    };

private:
    struct PendingDownload
    {
        ItemPtr item;
        std::unique_ptr<DownloadTransfer> transfer;
        int errorCount = 0;
        juce::int64 productId = -1;
        // Copied from the item on the message thread, for the transfer threads.
        int fileId = -1;
        int sourceId = -1;
        juce::String url;
        juce::File staged; // what the transfer writes
        juce::File target; // where it goes when whole
        DownloadTransfer::Limits limits;
        // Archives only.
        juce::int64 bytesReceived = 0, totalBytes = 0;
        // Counts the times the scheduler passed it to a starter, so a
        // starter posted for an earlier pass does nothing.
        int launches = 0;
    };

    using Record = std::unique_ptr<PendingDownload>;
    using RecordList = std::deque<Record>;
    using JobPtr = std::unique_ptr<ExpandZipJob>;

    // The transfers' callbacks, one listener per kind, each back to us.
    struct TransferListener : DownloadTransfer::Listener
    {
        explicit TransferListener (ProductDownloadService& s)
            : service (s)
        {
        }
        ProductDownloadService& service;
    };

    struct PreviewFinishedListener : TransferListener
    {
        using TransferListener::TransferListener;
        void transferFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome) override;
    };

    struct SampleProgressFinishedListener : TransferListener
    {
        using TransferListener::TransferListener;
        void transferProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total) override;
        void transferFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome) override;
    };

    struct ZipProgressFinishedListener : TransferListener
    {
        using TransferListener::TransferListener;
        void transferProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total) override;
        void transferFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome) override;
    };

    int useTimeSlice() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void wake (int delayMs);
    void startNextPreviewDownload();
    void startNextSampleDownload();
    void startNextZipDownload();
    void startNextExtraction();
    void removeFirstFinishedTask();
    bool hasQueuedPreviewsOrSamples();
    bool isIdleUnlocked() const;

    // The starters, on the message thread: previews and samples from their
    // running list, the archive from its slot.
    void startFromList (RecordList& list, RankedMutex& lock, PendingDownload* record, int launch, DownloadTransfer::Listener& listener);
    void startArchive (PendingDownload* record, int launch);
    static PendingDownload* findLaunch (RecordList& list, PendingDownload* record, int launch);

    void previewFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome);
    void sampleProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total);
    void sampleFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome);
    void sampleDownloadFailed (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome);
    void archiveProgress (DownloadTransfer& transfer, juce::int64 received, juce::int64 total);
    void archiveFinished (DownloadTransfer& transfer, DownloadTransfer::Outcome outcome);

    static Record takeTask (RecordList& list, RankedMutex& lock, const DownloadTransfer& transfer);
    Record takeActivePreview (const DownloadTransfer& transfer);
    Record takeActiveSample (const DownloadTransfer& transfer);
    void park (Record record);
    bool promoteQueuedPreview (const ItemPtr& item);
    bool promoteQueuedSample (const ItemPtr& item);

    CurrentTask::Ptr storeTask (int sourceId, const juce::String& url, DownloadTaskState state);
    CurrentTask::Ptr findTask (int id);
    void setTaskState (int id, DownloadTaskState state);
    void advanceTaskState (int id);
    void setTaskProgress (int id, float progress);
    void eraseTask (int id);
    int sourceIdOfProduct (juce::int64 productId) const;
    JobPtr makeJob (juce::int64 productId, const juce::String& archiveUrl, CurrentTask::Ptr task);

    // Runs on the message thread (at once when called there).
    void onMessageThread (std::function<void()> function);
    // Always posted, even from the message thread.
    void onMessageThreadLater (std::function<void()> function);
    void notice (int fileId, const ItemPtr& item, ItemChange change);
    void log (const juce::String& text);

    //==============================================================================
    PreviewFinishedListener previewListener { *this };
    SampleProgressFinishedListener sampleListener { *this };
    ZipProgressFinishedListener zipListener { *this };

    Services services;

    RankedMutex previewQueueLock { previewQueueRank }, sampleQueueLock { sampleQueueRank },
        activePreviewsLock { activePreviewsRank }, activeSamplesLock { activeSamplesRank },
        activeArchiveLock { activeArchiveRank }, archiveQueueLock { archiveQueueRank },
        activeExtractionLock { activeExtractionRank }, extractionQueueLock { extractionQueueRank },
        completedItemsLock { completedItemsRank }, finishedTasksLock { finishedTasksRank },
        finishedExtractionsLock { finishedExtractionsRank }, statusMapLock { statusMapRank }, wakeLock { wakeRank };

    RecordList previewQueue, activePreviews, sampleQueue, activeSamples, archiveQueue, finishedTasks;
    Record activeArchive;
    std::deque<JobPtr> extractionQueue;
    JobPtr activeExtraction;
    std::vector<std::pair<ItemPtr, int>> completedItems;
    std::vector<int> finishedExtractions;
    std::map<int, CurrentTask::Ptr> statusMap;

    juce::ChangeBroadcaster taskStatus;

    int downloadAllRemaining = 0;
    juce::int64 downloadAllProductId = noProduct;
    bool paused = false;
    std::atomic<juce::int64> previewBytesSinceTrim { 0 };
    std::atomic<bool> stopped { false };
    std::atomic<bool> destroying { false };
    // Both under the wake lock.
    bool wakePending = false;
    bool registered = false;

    juce::String archiveBaseUrl;
    // Read by transfer threads when they make a job; a leaf lock.
    std::mutex folderLock;
    juce::File contentDownloadFolder;
    ItemNotices itemNotices;

    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    juce::TimeSliceThread thread { "download scheduler" };

    JUCE_DECLARE_NON_COPYABLE (ProductDownloadService)
};

} // namespace vexa
