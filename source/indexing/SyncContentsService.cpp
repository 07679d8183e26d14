#include "indexing/SyncContentsService.h"

#include "indexing/RefreshLibraryJob.h"
#include "state/SourceStatus.h"

#include <algorithm>

namespace vexa
{

namespace
{
    constexpr const char* ignoredPathPart = "AbletonTmp-0000";
    constexpr const char* ignoredFileName = ".DS_Store";
    constexpr int notDownloadedStatus = 5;
    constexpr const char* sliceSavepoint = "syncContents";

    bool isIgnored (const juce::File& file)
    {
        return file.getFullPathName().contains (ignoredPathPart) || file.getFileName() == ignoredFileName;
    }

    juce::String folderKey (const juce::File& file)
    {
        return file.getFullPathName().toLowerCase();
    }
}

SyncContentsService::SyncContentsService (LocalDataService& dataToUse, LibraryState& libraryToUse, TagsModel& tagsToUse,
                                          MainLog& logToUse, FolderWatcher& watcherToUse, SyncInstances* instancesToUse)
    : data (dataToUse), library (libraryToUse), tags (tagsToUse), log (logToUse), watcher (watcherToUse),
      instances (instancesToUse), jobServices { dataToUse, libraryToUse, tagsToUse, logToUse, nullptr, this }
{
    watcher.setListener (this);
    startupChangeSearch = [this] (StartupRefreshThread& thread) { return detectChangedLibraries (thread); };
}

SyncContentsService::~SyncContentsService()
{
    watcher.setListener (nullptr);
    stopTimer();

    {
        const std::lock_guard<std::mutex> guard (startupRefreshLock);

        if (startupRefresh != nullptr)
            startupRefresh->removeChangeListener (this);

        startupRefresh.reset();
    }

    if (sourceRefresh != nullptr)
        sourceRefresh->removeChangeListener (this);

    sourceRefresh.reset();
    sourcesToRefresh.clear();

    // Nothing to release: a run holds the flag only inside a slice, and
    // between slices it may belong to another holder.
    started = false;
    queue.clear();
    changedFileIds.clear();
}

//==============================================================================
void SyncContentsService::setStartupChangeSearch (StartupRefreshThread::ChangeSearch search)
{
    startupChangeSearch = std::move (search);
}

// The refresh job's own search, run on the start-up refresh's thread with the
// flag it holds; it only looks.
bool SyncContentsService::detectChangedLibraries (StartupRefreshThread& thread)
{
    RefreshLibraryJob job (jobServices, nullptr, &thread);
    job.skipIfBusy = false;
    job.lockHeld = true;
    job.skipKeepMissing = true;
    job.applyChanges = thread.applyChanges;
    job.run();
    return job.changed;
}

void SyncContentsService::startAutoSync()
{
    if (started.exchange (true))
        return;

    for (const auto& source : library.getSources())
        if (source->getRoot().isDirectory())
            startWatching (source->getRoot());

    const std::lock_guard<std::mutex> guard (startupRefreshLock);
    startupRefresh = std::make_unique<StartupRefreshThread> (library, log, startupChangeSearch);
    startupRefresh->addChangeListener (this);
    startupRefresh->startThread();
}

void SyncContentsService::stopStartupRefresh()
{
    const std::lock_guard<std::mutex> guard (startupRefreshLock);

    if (startupRefresh != nullptr && startupRefresh->isThreadRunning())
        startupRefresh->signalThreadShouldExit();
}

// The start-up refresh has ended: ask the user when it found changes.
void SyncContentsService::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (sourceRefresh != nullptr && source == sourceRefresh.get())
    {
        sourceRefreshEnded();
        return;
    }

    if (instances == nullptr || startupRefresh == nullptr)
        return;

    if (startupRefresh->hasFoundChanges() && ! startupRefresh->applyChanges)
        instances->askRefreshLibraries();
    else
        instances->runAnalysisIfRequired();
}

void SyncContentsService::startWatching (const juce::File& root)
{
    log.log ("SyncContentsService:: started watching " + root.getFullPathName());

    if (root != juce::File() && root.exists())
        watcher.addFolder (root);
}

void SyncContentsService::stopWatching (const juce::File& root)
{
    log.log ("SyncContentsService:: stopped watching " + root.getFullPathName());
    watcher.removeFolder (root);
}

//==============================================================================
void SyncContentsService::folderChanged (const std::vector<FolderChange>& changes)
{
    for (const auto& change : changes)
    {
        if (change.kind == FolderChange::eventsLost)
        {
            eventsLost (change.file);
            continue;
        }

        if (isIgnored (change.file))
            continue;

        switch (change.kind)
        {
            case FolderChange::created: enqueue ({ change.file.getFullPathName(), {}, SyncEvent::created }); break;
            case FolderChange::deleted: enqueue ({ change.file.getFullPathName(), {}, SyncEvent::deleted }); break;
            case FolderChange::changed: enqueue ({ change.file.getFullPathName(), {}, SyncEvent::changed }); break;

            case FolderChange::moved:
            {
                const bool sameFolder = change.file.getParentDirectory() == change.previousFile.getParentDirectory();
                enqueue ({ change.file.getFullPathName(), change.previousFile.getFullPathName(),
                           sameFolder ? SyncEvent::renamed : SyncEvent::moved });
                break;
            }

            case FolderChange::eventsLost:
            default:
                log.log ("SyncContentsService:: not handled : " + change.file.getFullPathName());
                break;
        }
    }
}

void SyncContentsService::enqueue (const SyncEvent& event)
{
    log.log ("SyncContentsService:: putting file into queue. " + event.path + " for event " + SyncEvent::getLogName (event.kind));
    queue.push_back (event);

    // A burst becomes one run, 200 ms after its last report; a run that is
    // applying a long queue in slices goes on at its own pace.
    if (! runInProgress)
        startTimer (intervalMs);
}

// The source is refreshed on a thread of its own, which takes the flag like
// any library job: the sync runs wait for it, and the message thread doesn't.
// Losses reported while it runs are refreshed once more after it.
void SyncContentsService::eventsLost (const juce::File& root)
{
    log.log ("SyncContentsService:: changes were lost below " + root.getFullPathName() + ", refreshing it.");

    if (const auto source = library.findSourceByRoot (root))
    {
        sourcesToRefresh.insert (source->getId());
        refreshNextSource();
    }
}

void SyncContentsService::refreshNextSource()
{
    if (sourceRefresh != nullptr || sourcesToRefresh.empty())
        return;

    const auto sourceId = *sourcesToRefresh.begin();
    sourcesToRefresh.erase (sourcesToRefresh.begin());

    sourceRefresh = std::make_unique<SourceRefreshThread> (jobServices, sourceId);
    sourceRefresh->addChangeListener (this);
    sourceRefresh->startThread();
}

void SyncContentsService::sourceRefreshEnded()
{
    const auto changed = sourceRefresh->hasChanged();
    sourceRefresh->removeChangeListener (this);
    sourceRefresh.reset();

    if (changed)
    {
        library.postSourceAction (SourceActionDetails::ContentsChanged);

        if (instances != nullptr)
        {
            instances->searchAgain();
            instances->runAnalysisIfRequired();
        }
    }

    refreshNextSource();
}

//==============================================================================
void SyncContentsService::timerCallback()
{
    log.log ("SyncContentsService:: processing queue.");
    stopTimer();

    if (queue.empty() && ! runInProgress)
    {
        backoffMs = firstBackoffMs;
        log.log ("SyncContentsService:: processing queue finished.");
        return;
    }

    if (! library.tryAcquireLibraryOperation())
    {
        backoffMs = std::min (backoffMs * 2, longestBackoffMs);
        log.log ("SyncContentsService:: library locked, waiting " + juce::String (backoffMs));
        startTimer (backoffMs);
        return;
    }

    if (! runInProgress)
    {
        runInProgress = true;
        runResult = nothingApplied;
        changedFileIds.clear();
        seenThisRun.clear();
        coalescedCount = 0;
        takeUpWordMatchingChoice();
    }

    // The flag is held for one slice at a time, so a job that wants it waits
    // one slice at most.
    coalesceQueue();
    applySlice();
    library.releaseLibraryOperation();
    tellInstances();

    if (! queue.empty())
    {
        startTimer (1);
        return;
    }

    finishRun();
    startTimer (intervalMs);
}

// The instances hear of a slice's changes once the slice has let go of the
// writer and the flag: what they do about them (a question, a library job)
// may need both.
void SyncContentsService::tellInstances()
{
    auto calls = std::move (instanceCalls);
    instanceCalls.clear();

    if (instances != nullptr)
        for (auto& call : calls)
            call (*instances);
}

void SyncContentsService::finishRun()
{
    runInProgress = false;

    if (instances == nullptr)
        return;

    if (! changedFileIds.empty())
        instances->forgetCachedItems (changedFileIds);

    if (runResult == nothingApplied)
        return;

    instances->searchAgain();
    library.postSourceAction (SourceActionDetails::ContentsChanged);

    if (runResult == newFolderWithContent)
        instances->askRefreshLibraries();
    else
        instances->runAnalysisIfRequired();
}

//==============================================================================
// Drops change notices that a create, delete or move of the same path or of
// its folder already covers. A delete and a create are never paired into a
// rename here: only the watcher knows a move, and reports it as one.
void SyncContentsService::coalesceQueue()
{
    // Events merged by an earlier slice of this run are not looked at again:
    // a long queue costs one pass, not one per slice.
    std::deque<SyncEvent> merged (std::make_move_iterator (queue.begin()),
                                  std::make_move_iterator (queue.begin() + (std::ptrdiff_t) coalescedCount));

    for (auto event = queue.begin() + (std::ptrdiff_t) coalescedCount; event != queue.end(); ++event)
    {
        const juce::File file (event->path);

        if (event->kind == SyncEvent::changed)
        {
            if (seenThisRun.count (folderKey (file)) == 0)
                merged.push_back (std::move (*event));

            continue;
        }

        seenThisRun.insert (folderKey (file));
        seenThisRun.insert (folderKey (file.getParentDirectory()));

        if (event->otherPath.isNotEmpty())
        {
            const juce::File other (event->otherPath);
            seenThisRun.insert (folderKey (other));
            seenThisRun.insert (folderKey (other.getParentDirectory()));
        }

        merged.push_back (std::move (*event));
    }

    queue.swap (merged);
    coalescedCount = queue.size();
}

// One transaction per slice rather than several per file: a burst of new
// files costs one sync of the disk per slice. The writer stays locked for the
// slice, so no other thread's writes join it.
void SyncContentsService::applySlice()
{
    auto writer = data.getDatabase();
    bool inTransaction = false;

    try
    {
        data.writer().savepoint (sliceSavepoint);
        inTransaction = true;
    }
    catch (const std::exception& e)
    {
        log.log ("SyncContentsService:: applying without a transaction: " + juce::String (e.what()));
    }

    applyQueue (juce::Time::getMillisecondCounter() + (juce::uint32) sliceMs);

    if (inTransaction)
    {
        try
        {
            data.writer().releaseSavepoint (sliceSavepoint);
        }
        catch (const std::exception& e)
        {
            log.log ("SyncContentsService:: storing the changes failed: " + juce::String (e.what()));
        }
    }
}

void SyncContentsService::applyQueue (juce::uint32 deadline)
{
    while (! queue.empty() && juce::Time::getMillisecondCounter() < deadline)
    {
        const auto event = queue.front();
        queue.pop_front();
        coalescedCount = coalescedCount > 0 ? coalescedCount - 1 : 0;

        const auto source = findSource (juce::File (event.path));

        if (source == nullptr)
            continue;

        try
        {
            applyEvent (event, source);
        }
        catch (const std::exception& e)
        {
            log.log ("SyncContentsService:: " + SyncEvent::getLogName (event.kind) + " of " + event.path + " failed: " + e.what());
        }
    }
}

void SyncContentsService::applyEvent (const SyncEvent& event, const LibraryState::SourcePtr& source)
{
    const juce::File file (event.path);

    if (source->isStorePack())
    {
        // Store-pack files stay in the database; a deleted one is no longer downloaded.
        if (event.kind == SyncEvent::deleted)
        {
            handlePackFileDeleted (*source, file);
            runResult = std::max (runResult, (int) changesApplied);
        }

        return;
    }

    switch (event.kind)
    {
        case SyncEvent::created:
            if (handleCreate (file) == newFolderWithContent)
                runResult = newFolderWithContent;
            break;

        case SyncEvent::deleted: handleDelete (file); break;
        case SyncEvent::changed: handleUpdate (file); break;
        case SyncEvent::renamed:
        case SyncEvent::moved:   handleMove (event); break;
        default: break;
    }

    runResult = std::max (runResult, (int) changesApplied);
}

//==============================================================================
int SyncContentsService::handleCreate (const juce::File& path)
{
    if (! path.isDirectory())
    {
        log.log ("SyncContentsService:: create file : " + path.getFullPathName());
        handleUpdate (path);
        return changesApplied;
    }

    log.log ("SyncContentsService:: create directory : " + path.getFullPathName());

    if (const auto source = library.findSourceByRoot (path))
    {
        log.log ("SyncContentsService:: source reappeared.");
        data.sources().clearSourceKeepMissing (*source);
        source->setStatusBits (SourceStatus::KeepMissing, false);
        library.refreshEnd();
        return changesApplied;
    }

    if (data.folders().folderExists (path))
        return changesApplied;

    // Its content is left to a refresh the user is asked for.
    for ([[maybe_unused]] const auto& entry : juce::RangedDirectoryIterator (path, false, "*", juce::File::findFilesAndDirectories))
        return newFolderWithContent;

    if (const auto source = findSource (path))
        data.folders().addUnscannedFolders (*source, { path });

    return changesApplied;
}

void SyncContentsService::handleUpdate (const juce::File& file)
{
    // A file gone again before the run (a temporary file) is not stored.
    if (! isAudioFile (file) || ! file.existsAsFile() || data.files().fileExists (file))
        return;

    addNewFile (file);
}

void SyncContentsService::handleDelete (const juce::File& path)
{
    log.log ("SyncContentsService:: delete file : " + path.getFullPathName());

    if (library.findSourceByRoot (path) != nullptr)
    {
        log.log ("SyncContentsService:: source disappeared.");

        instanceCalls.push_back ([] (SyncInstances& all) { all.sourceDisappeared(); });

        return;
    }

    if (data.folders().folderExists (path))
        removeFolder (path);
    else
        removeFile (path);
}

// A rename or move the watcher reported as one keeps the row, with its id,
// tags and analysis. A file renamed from something that was no sample is a new
// file; a sample renamed to something that is none leaves the library.
void SyncContentsService::handleMove (const SyncEvent& event)
{
    const juce::File newPath (event.path);
    const juce::File oldPath (event.otherPath);

    if (newPath.isDirectory())
    {
        if (! data.folders().folderExists (oldPath))
        {
            if (handleCreate (newPath) == newFolderWithContent)
                runResult = newFolderWithContent;

            return;
        }

        const auto source = findSource (newPath);
        Tagger::ensureFolderRows (data, *source, newPath.getParentDirectory());
        followMove (data.folders().moveFolder (newPath, oldPath));
        return;
    }

    const auto fileId = fileIdOf (oldPath);

    if (fileId < 0)
    {
        handleCreate (newPath);
        return;
    }

    if (! isAudioFile (newPath))
    {
        removeFile (oldPath);
        return;
    }

    // The file that was there before has been replaced.
    if (fileIdOf (newPath) >= 0)
        removeFile (newPath);

    changedFileIds.insert (fileId);

    if (newPath.getParentDirectory() == oldPath.getParentDirectory())
    {
        data.folders().renameFile (newPath, oldPath);
        return;
    }

    const auto source = findSource (newPath);
    Tagger::ensureFolderRows (data, *source, newPath.getParentDirectory());

    const auto movedUnderOldName = newPath.getSiblingFile (oldPath.getFileName());
    followMove (data.folders().moveFile (movedUnderOldName, oldPath));

    if (movedUnderOldName != newPath)
        data.folders().renameFile (newPath, movedUnderOldName);
}

// The instances read the moved files' items again (new paths, maybe a new
// library); files that went into another library take their counts there.
void SyncContentsService::followMove (const FolderStore::MovedFiles& moved)
{
    changedFileIds.insert (moved.fileIds.begin(), moved.fileIds.end());

    if (moved.fileIds.empty() || moved.fromSourceId == moved.toSourceId)
        return;

    const auto count = (int) moved.fileIds.size();

    for (const auto& [sourceId, sign] : { std::make_pair (moved.fromSourceId, -1), std::make_pair (moved.toSourceId, 1) })
        if (const auto source = library.getSource (sourceId))
            changeCounts (*source, sign * count, sign * moved.analysed);
}

void SyncContentsService::handlePackFileDeleted (const FileSource& constSource, const juce::File& path)
{
    auto source = library.getSource (constSource.getId());

    if (source == nullptr)
        return;

    if (matchesAudioPattern (path.getFileName()))
    {
        const auto fileId = fileIdOf (path);

        if (fileId < 0)
        {
            log.log ("SyncContentsService:: source is User Pack, deleted file is not supposed to be in here : " + path.getFullPathName());
            return;
        }

        log.log ("SyncContentsService:: source is User Pack, resetting file status.");
        markNotDownloaded (*source, fileId);
        return;
    }

    for (const auto fileId : data.files().getDownloadedFileIdsUnderPath (source->getId(), path))
        markNotDownloaded (*source, fileId);
}

void SyncContentsService::markNotDownloaded (FileSource& source, int fileId)
{
    data.files().setFileStatus (fileId, notDownloadedStatus);

    instanceCalls.push_back ([fileId] (SyncInstances& all) { all.setCachedDownloadStatus (fileId, notDownloadedStatus); });

    if (source.hasStatus (SourceStatus::FullyDownloaded))
    {
        source.setStatusBits (SourceStatus::FullyDownloaded, false);
        data.sources().setSourceStatus (source.getId(), source.getStatus());
    }
}

//==============================================================================
// Only rows that exist are removed and counted.
void SyncContentsService::removeFolder (const juce::File& folder)
{
    const auto overlapping = library.getSourcesOverlapping (folder);

    if (overlapping.empty())
        return;

    const auto& source = overlapping.front();
    const auto folderIds = data.folders().getFolderIdsUnderPath (folder);
    const auto going = data.folders().filesOf (folderIds, nullptr);
    int removed = 0;

    if (folderIds.size() == 1)
    {
        removed = data.files().removeFolder (source->getId(), folder);
    }
    else
    {
        for (const auto id : folderIds)
            if (const auto path = data.folders().getFolderPath (id))
                removed += data.files().removeFolder (source->getId(), *path);
    }

    if (removed > 0)
        changeCounts (*source, -removed, -std::min (removed, going.analysed));
}

bool SyncContentsService::removeFile (const juce::File& file)
{
    const auto fileId = fileIdOf (file);

    if (fileId < 0)
        return false;

    const auto overlapping = library.getSourcesOverlapping (file.getParentDirectory());

    if (overlapping.empty())
        return false;

    const auto name = file.getFileName();
    const auto going = data.folders().filesOf (data.folders().getFolderIdsUnderPath (file.getParentDirectory()), &name);
    data.files().deleteFileById (fileId);

    // The writer logs a failed delete; the counts only follow a row that went.
    if (fileIdOf (file) == fileId)
        return false;

    data.folders().addFolderChildCount (file.getParentDirectory(), -1);
    changeCounts (*overlapping.front(), -1, -std::min (1, going.analysed));
    return true;
}

// Every stored file is a tagged one: the tagged count moves with the files.
void SyncContentsService::changeCounts (FileSource& source, int fileDelta, int analysedDelta)
{
    try
    {
        data.sources().changeFileCounts (source, fileDelta, fileDelta);
    }
    catch (const std::exception& e)
    {
        log.log ("SyncContentsService:: can't store the tagged count: " + juce::String (e.what()));
    }

    source.setAnalysedCount (juce::jlimit (0, source.getFileCount(), source.getAnalysedCount() + analysedDelta));
    library.setTotalFileCount (std::max (0, library.getTotalFileCount() + fileDelta));
}

// Stores one new file as the library jobs do, and counts it in its source as
// tagged; a file the database already holds is counted once only.
void SyncContentsService::addNewFile (const juce::File& file)
{
    if (tagger == nullptr)
        takeUpWordMatchingChoice();

    // The tagger counts the file in its source, once.
    if (tagger->addNewFile (file))
        library.setTotalFileCount (library.getTotalFileCount() + 1);
}

// The word-matching choice is read once per run, as a job reads it once.
void SyncContentsService::takeUpWordMatchingChoice()
{
    if (tagger == nullptr || tagger->isUsingRegex() != Tagger::wordMatchingSelected())
        tagger = std::make_unique<Tagger> (jobServices);
}

//==============================================================================
int SyncContentsService::fileIdOf (const juce::File& file)
{
    try
    {
        return data.files().getFileIdByPath (file);
    }
    catch (const std::exception&)
    {
        return -1;
    }
}

LibraryState::SourcePtr SyncContentsService::findSource (const juce::File& path) const
{
    return library.findSourceContaining (path);
}

bool SyncContentsService::matchesAudioPattern (const juce::String& name)
{
    for (const auto& pattern : juce::StringArray::fromTokens (audioFilePatterns, ";", {}))
        if (name.matchesWildcard (pattern, true))
            return true;

    return false;
}

bool SyncContentsService::isAudioFile (const juce::File& file)
{
    const auto name = file.getFileName();
    return ! name.startsWithChar ('.') && matchesAudioPattern (name);
}

} // namespace vexa
