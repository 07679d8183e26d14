#pragma once

#include "state/SharedUserAccountState.h"
#include "platform/Observable.h"
#include "platform/Subject.h"
#include "state/FileSource.h"
#include "state/FileSourceInfo.h"
#include "state/SourceActionDetails.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace vexa
{

// The in-memory register of every library source of the process, with the
// refresh flag, the library-operation flag and the total sample count.
// Held through juce::SharedResourcePointer<LibraryState>. Any thread: one
// lock guards the register and no callback ever runs under it; change
// messages and the three streams are always delivered on the message thread.
class LibraryState : public juce::ChangeBroadcaster
{
public:
    using SourcePtr = std::shared_ptr<FileSource>;

    struct AnalysisProgress
    {
        int fileCount = 0;
        int analysedCount = 0;
        float percentAnalysed = 0.0f;
    };

    // Answers of getPathRelation.
    enum PathRelation : int
    {
        RootInsidePath = -1,
        Unrelated = 0,
        PathInsideSource = 1,
        PathIsRoot = 2
    };

    LibraryState();
    ~LibraryState() override;

    // Registration
    SourcePtr addSource (int id, const juce::File& root, int rootFolderId, const juce::String& name,
                         const FileSourceInfo& info, bool publish);
    void removeSource (int id);
    void clear();

    // Updates; an unregistered id is ignored
    void setSourceStatus (int id, int status, bool publish);
    void setSourceFileCount (int id, int count);
    // A source's file and tagged counts together, as stored.
    void setSourceFileCounts (int id, int fileCount, int taggedCount);
    void setUnanalysedCount (int id, int unanalysedCount);
    void setCurrentAnalysisSource (int id);
    void clearCurrentAnalysisSource();
    void refreshStart();
    void refreshEnd();
    bool isRefreshInProgress() const;
    void postSourceAction (int action);
    void setTotalFileCount (int count) noexcept { totalFileCount = count; }
    int getTotalFileCount() const noexcept { return totalFileCount.load(); }
    bool hasNoFiles() const noexcept { return totalFileCount.load() == 0; }
    bool hasOneFile() const noexcept { return totalFileCount.load() == 1; }

    // Lookups by id
    SourcePtr getSource (int id) const;
    // Throws std::out_of_range for an unregistered id.
    juce::File getSourceRoot (int id) const;
    juce::File getSourceFile (int id, const juce::String& relativeFolder, const juce::String& fileName) const;
    bool isKeepMissing (int id) const;
    bool isSourceMissing (int id) const;

    // Lookups by path, name or key. Paths follow the platform's file rules.
    SourcePtr findSourceByRoot (const juce::File& root) const;
    bool hasSourceWithRoot (const juce::File& root) const;
    SourcePtr findSourceContaining (const juce::File& file) const;
    bool isInStorePack (const juce::File& file) const;
    SourcePtr findSourceByProductId (std::int64_t productId) const;
    SourcePtr findSourceByRootFolderId (int folderId) const;
    std::vector<SourcePtr> getSourcesOverlapping (const juce::File& path) const;
    int getPathRelation (const juce::File& path) const;
    bool hasSourceNamed (const juce::String& name) const;
    std::vector<std::pair<juce::String, int>> getSourceNamesMatching (const juce::String& prefix) const;
    SourcePtr getSortedSource (int index, int sortField, bool ascending) const;
    std::vector<SourcePtr> getSources() const;

    // Id lists and counts
    std::set<int> getSourceIds() const;
    std::vector<int> getActiveSourceIds() const;
    std::vector<int> getKeepMissingSourceIds() const;
    std::vector<SourcePtr> getInterruptedSources() const;
    std::vector<SourcePtr> getMissingSources() const;
    int countBusySources() const;
    int countKeepMissingSources() const;
    // An empty list counts over every source.
    int countStorePacks (const std::vector<int>& ids) const;
    int countActiveSources() const;
    bool isEmpty() const;
    AnalysisProgress getAnalysisProgress() const;
    int getBeingAnalysedSourceId() const;
    bool hasLocalSources() const;
    bool hasUndownloadedPacks() const;

    // One library job at a time
    bool tryAcquireLibraryOperation() noexcept { return ! libraryOperation.exchange (true); }
    void releaseLibraryOperation() noexcept { libraryOperation = false; }
    bool isLibraryOperationHeld() const noexcept { return libraryOperation.load(); }

    Observable<SourceActionDetails> getSourceActionObservable() const { return Observable<SourceActionDetails> (sourceActions); }
    Observable<bool> getRefreshObservable() const { return Observable<bool> (refreshes); }
    Observable<int> getAnalysisSourceObservable() const { return Observable<int> (analysisSources); }

    static constexpr int noAnalysisSource = -1;

private:
    template <typename Value>
    static void post (const Subject<Value>& subject, const Value& value);

    // Callers hold the lock.
    void updateDerivedFlags();
    SourcePtr findInIndex (int id) const;

    mutable std::mutex lock;
    std::vector<SourcePtr> sources;
    std::map<int, SourcePtr> index;
    juce::SharedResourcePointer<MainLog> log;
    juce::SharedResourcePointer<SharedUserAccountState> account;
    bool localSources = false;
    bool undownloadedPacks = false;
    bool refreshInProgress = false;
    int currentAnalysisSource = noAnalysisSource;
    std::atomic<bool> libraryOperation { false };
    std::atomic<int> totalFileCount { 0 };
    Subject<SourceActionDetails> sourceActions;
    Subject<bool> refreshes;
    Subject<int> analysisSources;

    JUCE_DECLARE_NON_COPYABLE (LibraryState)
};

} // namespace vexa
