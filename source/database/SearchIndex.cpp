#include "database/SearchIndex.h"

#include "database/DatabaseIntegrityCheck.h"
#include "database/SearchIndexImage.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "platform/lowerThreadPriority.h"
#include "platform/releaseThreadHeapTop.h"

#include <juce_events/juce_events.h>

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vexa
{

namespace
{
    // How long the loader waits between tries for the writer while it is busy.
    constexpr int writerRetryMs = 5;
}

SearchIndex::SearchIndex (WriterConnection& writerConnection, MainLog& log)
    : writer (writerConnection), mainLog (log)
{
}

SearchIndex::~SearchIndex()
{
    alive.reset();
    takeInTurn.reset();
    stopLoading();
    finishImageWrite();
}

void SearchIndex::log (const juce::String& text) const
{
    mainLog.log (text);
}

//==============================================================================
void SearchIndex::noteOpening (const juce::File& databaseFile)
{
    // A write-ahead log left beside the file may hold commits the file doesn't.
    const bool walLeft = juce::File (databaseFile.getFullPathName() + DatabaseIntegrityCheck::walSuffix).exists();
    const auto fingerprint = walLeft ? juce::String() : DatabaseIntegrityCheck::fingerprint (databaseFile);

    const std::lock_guard<std::mutex> guard (handOverLock);
    openingFile = databaseFile;
    openingFingerprint = fingerprint;
    openingBatch = journal.latestBatch();
}

void SearchIndex::start (const juce::File& databaseFile)
{
    if (! WriteJournal::isSupported())
    {
        log ("LocalSearchService:: this SQLite can't report changes row by row; searches use SQL only");
        return;
    }

    {
        const std::lock_guard<std::mutex> guard (handOverLock);

        // Later plug-in instances open the same database again: keep what is there.
        if (file == databaseFile)
            return;
    }

    stopLoading();

    {
        const std::lock_guard<std::mutex> guard (handOverLock);
        ++generation;
        loaded.reset();
        loadedRest.reset();
        file = databaseFile;
    }

    startLoading (databaseFile);
}

void SearchIndex::stop()
{
    stopLoading();

    const std::lock_guard<std::mutex> guard (handOverLock);
    ++generation;
    loaded.reset();
    loadedRest.reset();
    file = juce::File();
}

void SearchIndex::startLoading (const juce::File& databaseFile)
{
    const std::lock_guard<std::mutex> loaderGuard (loaderLock);
    uint64_t loadGeneration = 0;

    {
        const std::lock_guard<std::mutex> guard (handOverLock);
        if (loading)
            return;

        loading = true;
        loadGeneration = generation;
        // Changes committed from here on are read again after the load; a
        // load from the kept index reads those since the file was opened.
        loadingFromBatch = journal.latestBatch();
        if (openingFile == databaseFile && openingFingerprint.isNotEmpty())
            loadingFromBatch = std::min (loadingFromBatch, openingBatch);
    }

    if (loader.joinable())
        loader.join();

    // Read here when the writer is free, before the loader's snapshot: the
    // thread starting the load may go on to hold the writer for long (the
    // start-up's reads), and the loader would wait behind it.
    const auto dataVersion = writer.tryReadDataVersion();

    cancelLoad = false;
    loader = std::thread ([this, databaseFile, loadGeneration, dataVersion]
    {
        load (databaseFile, loadGeneration, dataVersion);
        releaseThreadHeapTop();
    });
}

void SearchIndex::stopLoading()
{
    const std::lock_guard<std::mutex> loaderGuard (loaderLock);
    cancelLoad = true;

    if (loader.joinable())
        loader.join();

    cancelLoad = false;

    {
        const std::lock_guard<std::mutex> guard (handOverLock);
        loading = false;
    }
    handedOverOrEnded.notify_all();
}

void SearchIndex::load (juce::File databaseFile, uint64_t loadGeneration, std::optional<juce::int64> dataVersion)
{
    juce::Thread::setCurrentThreadName ("search index");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    uint64_t fromBatch = 0;
    juce::String fingerprint;

    {
        const std::lock_guard<std::mutex> guard (handOverLock);
        fromBatch = loadingFromBatch;
        // Only the first load after an open can use the kept index.
        if (openingFile == databaseFile)
            fingerprint = std::exchange (openingFingerprint, {});
    }

    auto handOver = [this] (std::unique_ptr<SearchIndexData> data, uint64_t batch, juce::int64 dataVersion, uint64_t loadedFor,
                            juce::String image, bool stillLoading)
    {
        {
            const std::lock_guard<std::mutex> guard (handOverLock);

            if (data != nullptr && loadedFor == generation)
            {
                loaded = std::move (data);
                loadedBatch = batch;
                loadedDataVersion = dataVersion;
                loadedImage = std::move (image);
                loadedGeneration = loadedFor;
                handedOverGeneration = loadedFor;
            }

            loading = stillLoading;
        }
        handedOverOrEnded.notify_all();

        if (! stillLoading)
            askForTakeIn();
    };
    auto finish = [&handOver] (std::unique_ptr<SearchIndexData> data, uint64_t batch, juce::int64 dataVersion, uint64_t loadedFor,
                               juce::String image = {})
    {
        handOver (std::move (data), batch, dataVersion, loadedFor, std::move (image), false);
    };

    try
    {
        // The writer's view of other connections' commits, taken before the
        // index's own snapshot: a later commit from elsewhere shows as a change.
        while (! dataVersion.has_value() && ! (dataVersion = writer.tryReadDataVersion()).has_value())
        {
            if (cancelLoad)
                return finish (nullptr, 0, -1, loadGeneration);
            std::this_thread::sleep_for (std::chrono::milliseconds (writerRetryMs));
        }

        // This thread's own connection: SQLite's locking around each call would only cost.
        SQLite::Database database (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        database.setBusyTimeout (1000);
        // Each page is read once, in table order: a page cache would only
        // stay resident beside the index being built.
        database.exec ("PRAGMA cache_size=-256");

        // Only a write-ahead log tells the journal when a commit is visible.
        const auto journalMode = juce::String (database.execAndGet ("PRAGMA journal_mode").getText());
        if (journalMode.compareIgnoreCase ("wal") != 0)
        {
            log ("LocalSearchService:: the database has no write-ahead log; searches use SQL only");
            return finish (nullptr, 0, -1, loadGeneration);
        }

        if (fingerprint.isNotEmpty())
        {
            juce::String why;
            const auto image = DatabaseIntegrityCheck::fingerprint (SearchIndexImage::fileFor (databaseFile));
            if (auto kept = SearchIndexImage::read (databaseFile, fingerprint, settingsLimit.load(), why))
            {
                log ("LocalSearchService:: search index read from the one kept: " + juce::String (kept->numFiles()) + " files in "
                     + juce::String (juce::Time::getMillisecondCounterHiRes() - started, 0) + " ms");
                // Replaced while it was read, and what it holds now is unknown.
                const auto held = DatabaseIntegrityCheck::fingerprint (SearchIndexImage::fileFor (databaseFile));
                return finish (std::move (kept), fromBatch, *dataVersion, loadGeneration, held == image ? held : juce::String());
            }

            if (why.isNotEmpty())
                log ("LocalSearchService:: the search index kept beside the database " + why + "; loading it from the database");
        }

        auto data = std::make_unique<SearchIndexData> (settingsLimit.load());
        database.exec ("BEGIN");
        SearchIndexData::LoadOptions options;
        // SQLite's reading spread over a few more threads, leaving the others' cores.
        options.helperThreads = (int) std::clamp (std::thread::hardware_concurrency(), 2u, 3u) - 1;
        options.cancel = &cancelLoad;
        options.rowsPerRun = loadRunRows.load();
        data->loadFirstStage (database, options);

        log ("LocalSearchService:: search index usable: " + juce::String (data->numFiles()) + " files in "
             + juce::String (juce::Time::getMillisecondCounterHiRes() - started, 0) + " ms"
             + (data->isAnswerable() ? juce::String() : juce::String (" (the library holds values only SQL compares; searches use SQL)")));

        // Searches that need no analysis value are answered from here on;
        // the rest is read in the same snapshot and taken in by a later search.
        auto rest = data->restOf();
        const auto* restFor = data.get();
        handOver (std::move (data), fromBatch, *dataVersion, loadGeneration, {}, true);

        std::function<void()> between;
        if (const std::lock_guard<std::mutex> guard (handOverLock); betweenStages)
            between = betweenStages;
        if (between)
            between();

        // On this thread alone: the first stage answers keys on the message
        // thread meanwhile, and start-up's own reads come after it.
        options.helperThreads = 0;
        rest->readRest (database, options);
        database.exec ("COMMIT");

        log ("LocalSearchService:: search index loaded in " + juce::String (juce::Time::getMillisecondCounterHiRes() - started, 0)
             + " ms");

        {
            const std::lock_guard<std::mutex> guard (handOverLock);
            if (loadGeneration == generation)
            {
                loadedRest = std::move (rest);
                loadedRestFor = restFor;
                loadedRestGeneration = loadGeneration;
            }
            loading = false;
        }
        handedOverOrEnded.notify_all();

        // Taken in by turns of the message loop from here, not by the next
        // search (a keystroke) all at once.
        askForTakeIn();
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception loading the search index : " + juce::String (e.what()));
        finish (nullptr, 0, -1, loadGeneration);
    }

#if defined(__GLIBC__)
    // The load's scratch arrays are freed in this thread's own heap, which
    // would otherwise keep their pages for the life of the process.
    malloc_trim (0);
#endif
}

//==============================================================================
void SearchIndex::takeOver (bool& isLoading, uint64_t& loadStart, juce::File& databaseFile)
{
    const std::lock_guard<std::mutex> guard (handOverLock);

    if (currentGeneration != generation)
    {
        current.reset();
        currentImage.clear();
        takingIn.reset();
        currentGeneration = generation;
        versionChanged();
    }

    if (loaded != nullptr && loadedGeneration == generation)
    {
        current = std::move (loaded);
        current->setNamesPerScanPart (namesPerScanPart);
        currentImage = std::exchange (loadedImage, {});
        appliedBatch = loadedBatch;
        writerDataVersion = loadedDataVersion;
        takingIn.reset();
        versionChanged();
    }

    if (loadedRest != nullptr && loadedRestGeneration == generation)
    {
        takingIn = std::move (loadedRest);
        takingInFor = loadedRestFor;
        takingInFromBatch = loadingFromBatch;
    }

    isLoading = loading;
    loadStart = loadingFromBatch;
    databaseFile = file;
}

void SearchIndex::askForTakeIn()
{
    juce::MessageManager::callAsync ([this, weak = std::weak_ptr<char> (alive)]
    {
        if (weak.lock() != nullptr)
            takeInByTurns();
    });
}

void SearchIndex::takeInByTurns()
{
    if (takeInTurn == nullptr)
        takeInTurn = std::make_unique<LaterLoopTurn> ([this] { takeInAPart(); });
    if (! takeInTurn->isPending())
        takeInTurn->callAfter (0);
}

void SearchIndex::takeInAPart()
{
    bool isLoading = false;
    uint64_t loadStart = 0;
    juce::File databaseFile;
    takeOver (isLoading, loadStart, databaseFile);

    // Dropped, or left to the next search to sort out.
    if (takingIn == nullptr || current == nullptr || current.get() != takingInFor || databaseFile == juce::File())
        return;

    if (! SearchIndexData::hasOnlyLastPartLeft (*takingIn))
    {
        current->takeInPart (*takingIn, takeInPartSlots);
        takeInByTurns();
        return;
    }

    // The last part reads again every file changed since the load began, in
    // a read transaction of its own, as a search would.
    try
    {
        SQLite::Database database (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        database.setBusyTimeout (1000);
        database.exec ("BEGIN");
        catchUp (database, true);
        database.exec ("COMMIT");
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception taking in the search index's analysis values : " + juce::String (e.what()));
    }
}

void SearchIndex::versionChanged (const std::vector<int>* filesReadAgain)
{
    ++version;

    if (filesReadAgain == nullptr)
    {
        changeHistory.clear();
        historyFiles = 0;
        historyFrom = version;
        return;
    }

    changeHistory.emplace_back (version, *filesReadAgain);
    historyFiles += filesReadAgain->size();
    while (historyFiles > historyFilesLimit && ! changeHistory.empty())
    {
        historyFiles -= changeHistory.front().second.size();
        historyFrom = changeHistory.front().first;
        changeHistory.pop_front();
    }
}

std::optional<std::vector<int>> SearchIndex::filesChangedSince (uint64_t fromVersion) const
{
    if (! knowsFilesChangedSince (fromVersion))
        return std::nullopt;

    std::vector<int> files;
    for (const auto& [at, read] : changeHistory)
        if (at > fromVersion)
            files.insert (files.end(), read.begin(), read.end());
    std::sort (files.begin(), files.end());
    files.erase (std::unique (files.begin(), files.end()), files.end());
    return files;
}

void SearchIndex::tookIn()
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    current->completeWith (*takingIn);
    // The rest holds the files as the load read them: every file changed
    // since the load began is read again.
    appliedBatch = std::min (appliedBatch, takingInFromBatch);
    takingIn.reset();
    versionChanged();
    log ("LocalSearchService:: search index's analysis values taken in, the last of it in "
         + juce::String (juce::Time::getMillisecondCounterHiRes() - started, 1) + " ms");
}

SearchIndexData* SearchIndex::catchUp (SQLite::Database& searchConnection, bool analysisNow)
{
    IndexRefreshReads reads (searchConnection);
    return catchUp (reads, analysisNow);
}

SearchIndexData* SearchIndex::catchUp (IndexRefreshReads& searchReads, bool analysisNow)
{
    // The index is read by the image's writer until that is done.
    finishImageWrite();

    bool isLoading = false;
    uint64_t loadStart = 0;
    juce::File databaseFile;
    takeOver (isLoading, loadStart, databaseFile);

    if (takingIn != nullptr && current != nullptr && current.get() == takingInFor)
    {
        // Asked for, or without a loop to take turns in: all of it now.
        if (analysisNow || ! juce::MessageManager::existsAndIsCurrentThread())
            tookIn();
        else
            takeInByTurns();
    }
    else if (takingIn != nullptr && current == nullptr && ! isLoading)
    {
        // The first stage was dropped meanwhile, and its load ended with the rest.
        takingIn.reset();
        startLoading (databaseFile);
        return nullptr;
    }
    else
    {
        takingIn.reset();
    }

    complete = current != nullptr && current->holdsAnalysis();

    if (current == nullptr)
    {
        // Nothing will read these changes: a load still to come starts after them.
        if (! isLoading)
            journal.forgetUpTo (journal.latestBatch());
        return nullptr;
    }

    // Another connection wrote: which files it changed is unknown, so the
    // index is loaded again and SQL answers meanwhile.
    if (const auto dataVersion = writer.tryReadDataVersion(); dataVersion.has_value() && *dataVersion != writerDataVersion)
    {
        log ("LocalSearchService:: the database was changed by another connection; loading the search index again");
        current.reset();
        currentImage.clear();
        takingIn.reset();
        complete = false;
        versionChanged();
        startLoading (databaseFile);
        return nullptr;
    }

    uint64_t latest = 0;
    const auto changed = journal.changedSince (appliedBatch, latest);

    if (! changed.empty())
    {
        currentImage.clear();

        try
        {
            current->refresh (searchReads, changed);
            versionChanged (&changed);
        }
        catch (const std::exception& e)
        {
            log ("LocalSearchService:: Exception updating the search index : " + juce::String (e.what()));
            current.reset();
            takingIn.reset();
            complete = false;
            versionChanged();
            startLoading (databaseFile);
            return nullptr;
        }
    }

    appliedBatch = latest;
    // What is being taken in is read again after it, from the load's start.
    auto keepFrom = latest;
    if (isLoading)
        keepFrom = std::min (keepFrom, loadStart);
    if (takingIn != nullptr)
        keepFrom = std::min (keepFrom, takingInFromBatch);
    journal.forgetUpTo (keepFrom);

    return current->isAnswerable() ? current.get() : nullptr;
}

bool SearchIndex::settleBeforeClosing (const juce::File& databaseFile)
{
    finishImageWrite();
    settled = false;

    if (! juce::MessageManager::existsAndIsCurrentThread() || databaseFile == juce::File())
        return false;

    try
    {
        SQLite::Database database (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        database.setBusyTimeout (1000);
        database.exec ("BEGIN");
        // An index still without its analysis values is not kept.
        settled = catchUp (database) != nullptr && current->holdsAnalysis();
        database.exec ("COMMIT");
    }
    catch (const std::exception& e)
    {
        log ("LocalSearchService:: Exception settling the search index : " + juce::String (e.what()));
        settled = false;
    }

    settledBatch = journal.latestBatch();

    // An index the image no longer holds is written while the writer closes
    // the database; the stamp naming the closed file is put on it after.
    if (settled && current != nullptr && ! isStillTheImage (databaseFile))
        startImageWrite (databaseFile);

    return settled;
}

bool SearchIndex::isStillTheImage (const juce::File& databaseFile) const
{
    return currentImage.isNotEmpty() && DatabaseIntegrityCheck::fingerprint (SearchIndexImage::fileFor (databaseFile)) == currentImage;
}

void SearchIndex::startImageWrite (const juce::File& databaseFile)
{
    imageStamp.reset();
    imageWriteMs = -1.0;

    imageWriter = std::thread ([this, databaseFile, data = current.get()]
    {
        juce::Thread::setCurrentThreadName ("search index image");
        // Written while the last instance closes, and the close waits for it.
        lowerThreadPriority();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const bool written = SearchIndexImage::write (*data, databaseFile, [this]
        {
            std::unique_lock<std::mutex> guard (imageStampLock);
            imageStampDecided.wait (guard, [this] { return imageStamp.has_value(); });
            return *imageStamp;
        });

        if (written)
            imageWriteMs = juce::Time::getMillisecondCounterHiRes() - started;
        releaseThreadHeapTop();
    });
}

void SearchIndex::stampImageWrite (const juce::String& fingerprint)
{
    {
        const std::lock_guard<std::mutex> guard (imageStampLock);
        imageStamp = fingerprint;
    }
    imageStampDecided.notify_all();
}

void SearchIndex::finishImageWrite()
{
    if (! imageWriter.joinable())
        return;

    // Never stamped (the close found the file changed): nothing is kept.
    if (const std::lock_guard<std::mutex> guard (imageStampLock); ! imageStamp.has_value())
        imageStamp = juce::String();
    imageStampDecided.notify_all();

    const auto waitStarted = juce::Time::getMillisecondCounterHiRes();
    imageWriter.join();

    if (imageWriteMs >= 0.0)
        log ("LocalSearchService:: search index kept beside the database in " + juce::String (imageWriteMs, 0) + " ms, "
             + juce::String (juce::Time::getMillisecondCounterHiRes() - waitStarted, 0) + " ms of it waited for");
}

void SearchIndex::keepAfterClosing (const juce::File& databaseFile)
{
    const auto image = SearchIndexImage::fileFor (databaseFile);

    // Anything written since it settled, or a log still beside the file (a
    // connection open elsewhere), and the index may not hold the file.
    if (! std::exchange (settled, false) || current == nullptr || journal.latestBatch() != settledBatch
        || juce::File (databaseFile.getFullPathName() + DatabaseIntegrityCheck::walSuffix).exists())
        return finishImageWrite();

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto fingerprint = DatabaseIntegrityCheck::fingerprint (databaseFile);

    // Being written since it settled: it gets its stamp, and is in place
    // when the close returns.
    if (imageWriter.joinable())
    {
        stampImageWrite (fingerprint);
        return finishImageWrite();
    }

    if (fingerprint.isEmpty())
        return;

    // Still exactly what the image beside the database holds, which only
    // needs the database's state named again, not a hundred megabytes written.
    const bool held = currentImage.isNotEmpty() && DatabaseIntegrityCheck::fingerprint (image) == currentImage
                      && SearchIndexImage::restamp (databaseFile, fingerprint);

    if (held || SearchIndexImage::write (*current, databaseFile, fingerprint))
        log ("LocalSearchService:: search index kept beside the database in "
             + juce::String (juce::Time::getMillisecondCounterHiRes() - started, 0) + " ms" + (held ? " (stamped anew)" : ""));
}

bool SearchIndex::isReady() const
{
    const std::lock_guard<std::mutex> guard (handOverLock);
    return (loaded != nullptr && loadedGeneration == generation) || (current != nullptr && currentGeneration == generation);
}

bool SearchIndex::isTakenIn() const
{
    {
        const std::lock_guard<std::mutex> guard (handOverLock);
        if ((loaded != nullptr && loadedGeneration == generation) || (loadedRest != nullptr && loadedRestGeneration == generation)
            || currentGeneration != generation)
            return false;
    }
    return takingIn == nullptr && current != nullptr && current->holdsAnalysis();
}

bool SearchIndex::waitForFirstStage (int maxMs) const
{
    std::unique_lock<std::mutex> guard (handOverLock);
    return handedOverOrEnded.wait_for (guard, std::chrono::milliseconds (maxMs),
                                       [this] { return ! loading || handedOverGeneration == generation; });
}

bool SearchIndex::waitForFirstStageUnless (const std::function<bool()>& giveUp) const
{
    constexpr int stepMs = 20;

    for (int waited = 0; waited < backgroundReadWaitMs; waited += stepMs)
    {
        if (giveUp != nullptr && giveUp())
            return false;
        if (waitForFirstStage (stepMs))
            return true;
    }
    return false;
}

bool SearchIndex::isComplete() const
{
    const std::lock_guard<std::mutex> guard (handOverLock);
    if (loadedRest != nullptr && loadedRestGeneration == generation)
        return true;
    if (loaded != nullptr && loadedGeneration == generation)
        return loaded->holdsAnalysis();
    return complete && current != nullptr && currentGeneration == generation;
}

size_t SearchIndex::memoryBytes() const
{
    return current != nullptr ? current->memoryBytes() : 0;
}

} // namespace vexa
