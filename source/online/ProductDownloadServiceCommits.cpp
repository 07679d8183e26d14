// ProductDownloadService, continued: the download-all queue and the commits of finished downloads and expansions.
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

// Feeds a whole product's samples to the scheduler in small batches and writes finished work into
// the database and the sources. The ids still to be queued sit in the table samples_to_download,
// which is filled once per run and emptied as samples are handed to downloadSample.
// downloadAllRemaining carries the state of the run: 0 for none, -1 for started but not yet
// counted, above 0 for ids left. The two commit methods empty the lists of completed items and
// finished expansions, so they have to be called again for later arrivals.
void ProductDownloadService::downloadAllSamples (juce::int64 productId)
{
    // One run at a time: -1 blocks a second start just as a positive count does.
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
        // A temporary table belongs to the connection that made it, so the later methods depend on
        // getDatabase giving them the same connection.
        writer.database().exec ("CREATE TEMPORARY TABLE IF NOT EXISTS samples_to_download (`id` INTEGER NOT NULL PRIMARY KEY );");
        // REPLACE accepts an id that is already in the table, where a plain INSERT would fail on
        // the primary key.
        writer.database().exec ("REPLACE INTO samples_to_download (`id`) SELECT `id` FROM files WHERE status = 5 AND source_id = "
                                + juce::String (source->getId()).toStdString());
    }
    catch (const std::exception& e)
    {
        log ("ProductDownloadService::downloadAllSamples exception : " + juce::String (e.what()));
        return;
    }

    // Any value but 0 gets processDownloadingAllSamples past its first check; the true count is
    // set at the end of that call.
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

    // The batch is as large as the number of free slots: with 4 samples running the LIMIT is 2,
    // with 6 it is 0 and just the count is refreshed. jmax keeps the value from going below 0,
    // which SQLite would read as no limit.
    const auto running = getRunningSampleCount();

    try
    {
        // The ids are copied out so that the statement and its writer are gone before the loop
        // below asks for a writer of its own.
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

            // Skipped ids are deleted as well; otherwise they would be picked again on each call
            // and the count could not reach 0.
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

        // Counts ids not yet handed over, so the run ends here while its last samples may still be
        // waiting or running. An exception before this line leaves the old count, and the next
        // call goes on with what the table still holds.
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

// If the delete throws, for instance because no run has created the table yet, the method returns
// with the samples, the counters and the pause unchanged.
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

    // Copied first because cancelSampleDownload takes the sample locks itself, and the queue's
    // lock ranks before the one held here.
    std::vector<std::pair<juce::int64, ItemPtr>> running;
    {
        Guard a (activeSamplesLock);

        for (auto& record : activeSamples)
            running.emplace_back (record->productId, record->item);
    }

    // Matches by product, so a running sample of that product is cancelled even if it was
    // requested singly. downloadAllProductId must keep its value until this loop is over.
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

// Pausing holds back new batches from the table; samples already queued or running go on.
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
        // Swapping keeps the lock short: items completed during the database work below collect in
        // the emptied list for the next commit.
        done.swap (completedItems);
    }

    // Every status first, then the sources.
    std::set<int> sourceIds;

    // The count of undownloaded files below needs all statuses written. If a source's last two
    // samples arrive together, counting after the first would still give 1; after both it gives 0.
    for (auto& [item, status] : done)
    {
        services.data.files().setFileStatus (item->getListId(), status);

        // Other statuses are stored too, but they give the source no content. The set leaves one
        // visit per source, however many of its samples completed.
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

        // The source's row is written when a bit may have changed: here, or below when HasContent
        // was just set. A sample in the middle of a pack causes no write.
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

// Takes one id at a time, oldest first, so the lock is free during the database work. Returns true
// if at least one source was updated; ids without a source are logged and dropped.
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
        // A whole archive was expanded, so all the source's files change at once and no count is
        // needed.
        services.data.files().setSourceFilesDownloaded (sourceId);
        any = true;
    }

    return any;
}

} // namespace vexa
