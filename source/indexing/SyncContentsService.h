#pragma once

#include "database/LocalDataService.h"
#include "indexing/LibraryJobServices.h"
#include "indexing/LibrarySync.h"
#include "indexing/SourceRefreshThread.h"
#include "indexing/SyncEvent.h"
#include "indexing/SyncInstances.h"
#include "indexing/StartupRefreshThread.h"
#include "indexing/Tagger.h"
#include "platform/FolderWatcher.h"
#include "platform/MainLog.h"
#include "state/LibraryState.h"
#include "state/TagsModel.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vexa
{

// Keeps the sample database in step with the library folders while the
// plug-in runs: the watcher's reports are queued and, 200 ms after the last
// one, merged and applied (new files tagged, deleted files and folders
// removed, renamed and moved files given their new paths, files deleted from a
// store pack marked as not downloaded). While a library job holds the
// library-operation flag it waits with a growing back-off. A long queue is
// applied in slices, so the message thread never stalls for long. Where the
// system lost its reports, that source is refreshed on a thread of its own.
// One per process, message thread.
class SyncContentsService : public LibrarySync,
                            private FolderWatcher::Listener,
                            private juce::Timer,
                            private juce::ChangeListener
{
public:
    // instances may be null: the runs then tell nobody.
    SyncContentsService (LocalDataService& data, LibraryState& library, TagsModel& tags, MainLog& log, FolderWatcher& watcher,
                         SyncInstances* instances);
    ~SyncContentsService() override;

    // What the start-up refresh runs to find changed libraries; unless told
    // otherwise, the refresh job's search for changes, which changes nothing.
    void setStartupChangeSearch (StartupRefreshThread::ChangeSearch search);

    // Once per process: watches the root of every source that exists and
    // starts the start-up refresh.
    void startAutoSync() override;
    bool hasStarted() const noexcept { return started.load(); }
    // Any thread: a library job the user started goes first.
    void stopStartupRefresh() override;

    void startWatching (const juce::File& root) override;
    void stopWatching (const juce::File& root) override;

    // Where the watcher's reports arrive; tests may report through it too.
    void folderChanged (const std::vector<FolderChange>& changes) override;

    int getBackoffMs() const noexcept { return backoffMs; }
    size_t getQueueSize() const noexcept { return queue.size(); }
    // Whether a source whose changes were lost is being (or waits to be) refreshed.
    bool isRefreshingLostChanges() const noexcept { return sourceRefresh != nullptr || ! sourcesToRefresh.empty(); }

    static constexpr int intervalMs = 200;
    static constexpr int firstBackoffMs = 50;
    // The back-off stops growing here: a job can hold the flag for minutes.
    static constexpr int longestBackoffMs = 3200;
    // Longest time one run applies events before it lets the message loop run.
    static constexpr int sliceMs = 100;
    static constexpr const char* audioFilePatterns = "*.wav;*.aif;*.aiff;*.ogg;*.flac;*.mp3";

    enum RunResult : int
    {
        nothingApplied = 0,
        changesApplied = 1,
        newFolderWithContent = 2
    };

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void enqueue (const SyncEvent& event);
    void coalesceQueue();
    void applySlice();
    // Applies events until the queue is empty or the slice's time is up.
    void applyQueue (juce::uint32 deadline);
    void applyEvent (const SyncEvent& event, const LibraryState::SourcePtr& source);
    void tellInstances();
    void finishRun();

    int handleCreate (const juce::File& path);
    void handleUpdate (const juce::File& file);
    void handleDelete (const juce::File& path);
    void handleMove (const SyncEvent& event);
    void followMove (const FolderStore::MovedFiles& moved);
    void handlePackFileDeleted (const FileSource& source, const juce::File& path);
    void eventsLost (const juce::File& root);
    void refreshNextSource();
    void sourceRefreshEnded();
    bool detectChangedLibraries (StartupRefreshThread& thread);

    void removeFolder (const juce::File& folder);
    bool removeFile (const juce::File& file);
    void addNewFile (const juce::File& file);
    void takeUpWordMatchingChoice();
    void markNotDownloaded (FileSource& source, int fileId);
    // The file and tagged counts move together; the analysed one by its own delta.
    void changeCounts (FileSource& source, int fileDelta, int analysedDelta);

    int fileIdOf (const juce::File& file);
    LibraryState::SourcePtr findSource (const juce::File& path) const;
    static bool isAudioFile (const juce::File& file);
    static bool matchesAudioPattern (const juce::String& name);

    LocalDataService& data;
    LibraryState& library;
    TagsModel& tags;
    MainLog& log;
    FolderWatcher& watcher;
    SyncInstances* instances = nullptr;
    // What the tagger and the refreshes work with; no usage events are sent.
    LibraryJobServices jobServices;
    std::unique_ptr<Tagger> tagger;

    std::atomic<bool> started { false };
    StartupRefreshThread::ChangeSearch startupChangeSearch;
    std::mutex startupRefreshLock;
    std::unique_ptr<StartupRefreshThread> startupRefresh;
    std::unique_ptr<SourceRefreshThread> sourceRefresh;
    std::set<int> sourcesToRefresh;
    std::deque<SyncEvent> queue;
    std::set<int> changedFileIds;
    std::set<juce::String> seenThisRun;
    size_t coalescedCount = 0;
    std::vector<std::function<void (SyncInstances&)>> instanceCalls;
    int backoffMs = firstBackoffMs;
    int runResult = nothingApplied;
    bool runInProgress = false;

    JUCE_DECLARE_NON_COPYABLE (SyncContentsService)
};

} // namespace vexa
