/*
 * Keeps the registered sources in two containers that change together under one mutex: a vector in
 * registration order and a map by id. Writers take the lock, alter the containers or a source, and
 * queue their notices; sendChangeMessage and post only enqueue, so listeners run later, when they
 * can take the lock themselves. Lookups hand out shared pointers, so a source outlives its removal
 * for whoever still holds it. The mutex is not recursive: code already holding it must use
 * findInIndex, since getSource would lock again. Where several sources match, the container being
 * walked decides which one wins.
 */
#include "state/LibraryState.h"

#include <algorithm>
#include <stdexcept>

namespace vexa
{

namespace
{
    // isAChildOf is false for a folder compared with itself, hence the separate equality test.
    // With the folder /lib, both /lib and /lib/a.wav pass, while /library/a.wav does not.
    bool isInsideOrEqual (const juce::File& file, const juce::File& folder)
    {
        return file == folder || file.isAChildOf (folder);
    }

    // Takes a snapshot in ascending id order, which is how std::map iterates. The caller holds the
    // lock for this call and can release it before walking the copy.
    std::vector<LibraryState::SourcePtr> valuesInIdOrder (const std::map<int, LibraryState::SourcePtr>& index)
    {
        std::vector<LibraryState::SourcePtr> result;
        result.reserve (index.size());

        for (const auto& entry : index)
            result.push_back (entry.second);

        return result;
    }
}

LibraryState::LibraryState() = default;

LibraryState::~LibraryState() = default;

// Published from a message posted to the message thread, so subscribers
// never run under the lock and always run there, in the order posted. The
// copy shares the subscriber list, so a late message is safe.
template <typename Value>
void LibraryState::post (const Subject<Value>& subject, const Value& value)
{
    // Callers post while holding the lock, which makes the order of the queued messages match the
    // order of the changes.
    juce::MessageManager::callAsync ([subject, value] { subject.publish (value); });
}

LibraryState::SourcePtr LibraryState::findInIndex (int id) const
{
    // Uses find because operator[] would insert a null entry for an unknown id, and code that
    // walks the map dereferences every pointer without a check.
    const auto found = index.find (id);
    return found != index.end() ? found->second : nullptr;
}

// Works both flags out afresh from the whole list, so it must run after a change to the list or to
// a status. On an empty list any_of is false, so both flags drop to false.
void LibraryState::updateDerivedFlags()
{
    localSources = std::any_of (sources.begin(), sources.end(), [] (const SourcePtr& s) { return ! s->isStorePack(); });
    undownloadedPacks = std::any_of (sources.begin(), sources.end(), [] (const SourcePtr& s)
    {
        return s->isStorePack() && ! s->hasStatus (SourceStatus::FullyDownloaded);
    });
}

LibraryState::SourcePtr LibraryState::addSource (int id, const juce::File& root, int rootFolderId, const juce::String& name,
                                                 const FileSourceInfo& info, bool publish)
{
    const std::lock_guard<std::mutex> guard (lock);

    // A second registration of the same id returns the existing source untouched: the new root,
    // name and counts are ignored and no notice goes out. This also keeps ids unique across both
    // containers.
    if (auto existing = findInIndex (id))
        return existing;

    // The tagged count is capped at the file count, so 10 files with 12 reported as tagged are
    // registered as 10 tagged.
    auto source = std::make_shared<FileSource> (id, root, info.productId, name, rootFolderId, info.status, info.fileCount,
                                                std::min (info.fileCount, info.taggedCount), info.analysedCount, info.order);
    index[id] = source;
    sources.push_back (source);

    // publish governs only the action stream; change listeners are told either way.
    if (publish)
        post (sourceActions, SourceActionDetails { id, SourceActionDetails::Added });

    // Sending before the flags are updated is harmless: delivery is asynchronous, and a listener
    // asking for a flag has to wait for the lock held here.
    sendChangeMessage();
    updateDerivedFlags();
    return source;
}

void LibraryState::removeSource (int id)
{
    const std::lock_guard<std::mutex> guard (lock);

    // The source must leave both containers, or lookups by id and walks over the list would
    // disagree. For an unregistered id nothing is erased, but both notices are still sent.
    index.erase (id);
    sources.erase (std::remove_if (sources.begin(), sources.end(), [id] (const SourcePtr& s) { return s->getId() == id; }),
                   sources.end());

    sendChangeMessage();
    post (sourceActions, SourceActionDetails { id, SourceActionDetails::Removed });
    updateDerivedFlags();
}

void LibraryState::clear()
{
    const std::lock_guard<std::mutex> guard (lock);

    // The ids are read from the list, so this loop has to come before the containers are emptied.
    // Subscribers get one Removed per source, and by the time they run the register has already
    // been cleared.
    for (const auto& source : sources)
        post (sourceActions, SourceActionDetails { source->getId(), SourceActionDetails::Removed });

    index.clear();
    sources.clear();
    refreshInProgress = false;
    currentAnalysisSource = noAnalysisSource;
    updateDerivedFlags();
    sendChangeMessage();
}

void LibraryState::setSourceStatus (int id, int status, bool publish)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto source = findInIndex (id))
    {
        source->setStatus (status);
        sendChangeMessage();

        if (publish)
            post (sourceActions, SourceActionDetails { id, SourceActionDetails::StatusChanged });
    }

    // Needed here because undownloadedPacks depends on the FullyDownloaded status, which the call
    // may just have changed.
    updateDerivedFlags();
}

void LibraryState::setSourceFileCount (int id, int count)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto source = findInIndex (id))
    {
        source->setFileCount (count);
        sendChangeMessage();
    }
}

void LibraryState::setSourceFileCounts (int id, int fileCount, int taggedCount)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto source = findInIndex (id))
    {
        source->setFileCount (fileCount);
        source->setTaggedCount (taggedCount);
        sendChangeMessage();
    }
}

void LibraryState::setUnanalysedCount (int id, int unanalysedCount)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (auto source = findInIndex (id))
    {
        // Sources store the analysed count, so the figure is turned round: with 100 files and 30
        // unanalysed, 70 is stored. The file count must be up to date before this call.
        source->setAnalysedCount (source->getFileCount() - unanalysedCount);
        sendChangeMessage();
    }
}

void LibraryState::setCurrentAnalysisSource (int id)
{
    log->log ("LibraryState:: setting current analysis source : " + juce::String (id));

    const std::lock_guard<std::mutex> guard (lock);

    // Visits every source so that the bit is set on the match and cleared on the others, leaving
    // at most one source marked. An id that no source has leaves none marked.
    for (const auto& source : sources)
        source->setStatusBits (SourceStatus::BeingAnalysed, source->getId() == id);

    post (analysisSources, id);
}

void LibraryState::clearCurrentAnalysisSource()
{
    const std::lock_guard<std::mutex> guard (lock);
    currentAnalysisSource = noAnalysisSource;
}

void LibraryState::refreshStart()
{
    log->log ("LibraryState::refreshStart");

    const std::lock_guard<std::mutex> guard (lock);
    // A flag and not a counter: after two starts, a single refreshEnd finishes the refresh.
    refreshInProgress = true;
    post (refreshes, true);
    sendChangeMessage();
}

void LibraryState::refreshEnd()
{
    // A unique_lock because both paths release it early, so that the log is written without
    // holding up other threads.
    std::unique_lock<std::mutex> guard (lock);

    // An end without a start is dropped, so subscribers hear no stray false. clear also resets the
    // flag, so an end arriving after a clear leaves through here.
    if (! refreshInProgress)
    {
        guard.unlock();
        log->log ("LibraryState::refreshEnd but refresh is not in progress. Ignoring.");
        return;
    }

    refreshInProgress = false;
    sendChangeMessage();
    post (refreshes, false);
    guard.unlock();

    log->log ("LibraryState::refreshEnd.");
}

bool LibraryState::isRefreshInProgress() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return refreshInProgress;
}

void LibraryState::postSourceAction (int action)
{
    const std::lock_guard<std::mutex> guard (lock);
    // allSources takes the place of an id, telling subscribers that the action concerns the whole
    // register. The lock protects no data here but keeps this message in sequence with those of
    // other writers.
    post (sourceActions, SourceActionDetails { SourceActionDetails::allSources, action });
}

LibraryState::SourcePtr LibraryState::getSource (int id) const
{
    const std::lock_guard<std::mutex> guard (lock);
    return findInIndex (id);
}

juce::File LibraryState::getSourceRoot (int id) const
{
    // getSource has released the lock by the time it returns; the shared pointer keeps the source
    // alive even if another thread removes it now.
    if (auto source = getSource (id))
        return source->getRoot();

    throw std::out_of_range (("Source not found for id " + juce::String (id)).toStdString());
}

juce::File LibraryState::getSourceFile (int id, const juce::String& relativeFolder, const juce::String& fileName) const
{
    const auto source = getSource (id);

    if (source == nullptr)
        return {};

    auto folder = source->getRoot();

    // An empty folder or "." stands for the root itself. With the root /lib, the folder
    // Drums/Kicks and the file a.wav, the result is /lib/Drums/Kicks/a.wav. The folder must be
    // relative, because getChildFile takes an absolute path as it is and would drop the root.
    if (relativeFolder.isNotEmpty() && relativeFolder != ".")
        folder = folder.getChildFile (relativeFolder);

    return folder.getChildFile (fileName);
}

bool LibraryState::isKeepMissing (int id) const
{
    const auto source = getSource (id);
    // An unregistered id answers false here, whereas isSourceMissing answers true for it.
    return source != nullptr && source->hasStatus (SourceStatus::KeepMissing);
}

bool LibraryState::isSourceMissing (int id) const
{
    const auto source = getSource (id);
    // The disk is asked after getSource has let go of the lock, so a slow drive delays only this
    // caller.
    return source == nullptr || ! source->getRoot().exists();
}

LibraryState::SourcePtr LibraryState::findSourceByRoot (const juce::File& root) const
{
    const std::lock_guard<std::mutex> guard (lock);

    // Walks the map, so the lowest id wins if two sources share a root.
    for (const auto& entry : index)
        if (entry.second->getRoot() == root)
            return entry.second;

    return nullptr;
}

bool LibraryState::hasSourceWithRoot (const juce::File& root) const
{
    return findSourceByRoot (root) != nullptr;
}

LibraryState::SourcePtr LibraryState::findSourceContaining (const juce::File& file) const
{
    const std::lock_guard<std::mutex> guard (lock);

    // Walks in registration order and stops at the first hit, which need not be the deepest root.
    // With /lib registered before /lib/drums, a file in /lib/drums is reported as belonging to
    // /lib.
    for (const auto& source : sources)
        if (isInsideOrEqual (file, source->getRoot()))
            return source;

    return nullptr;
}

bool LibraryState::isInStorePack (const juce::File& file) const
{
    const auto source = findSourceContaining (file);
    return source != nullptr && source->isStorePack();
}

LibraryState::SourcePtr LibraryState::findSourceByProductId (std::int64_t productId) const
{
    const std::lock_guard<std::mutex> guard (lock);

    // The lowest id wins when several sources carry the same product id.
    for (const auto& entry : index)
        if (entry.second->getProductId() == productId)
            return entry.second;

    return nullptr;
}

LibraryState::SourcePtr LibraryState::findSourceByRootFolderId (int folderId) const
{
    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& source : sources)
        if (source->getRootFolderId() == folderId)
            return source;

    return nullptr;
}

std::vector<LibraryState::SourcePtr> LibraryState::getSourcesOverlapping (const juce::File& path) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<SourcePtr> result;

    for (const auto& entry : index)
    {
        const auto root = entry.second->getRoot();

        // Catches overlap in both directions. For the path /lib/a, the roots /lib, /lib/a and
        // /lib/a/b all match, and /lib/c does not.
        if (isInsideOrEqual (path, root) || root.isAChildOf (path))
            result.push_back (entry.second);
    }

    return result;
}

int LibraryState::getPathRelation (const juce::File& path) const
{
    const std::lock_guard<std::mutex> guard (lock);

    // The three tests exclude each other for a single root, but the first related source in id
    // order settles the answer. If the path lies inside one source and also contains the root of
    // another, the source with the lower id decides.
    for (const auto& entry : index)
    {
        const auto root = entry.second->getRoot();

        if (path.isAChildOf (root))
            return PathInsideSource;

        if (path == root)
            return PathIsRoot;

        if (root.isAChildOf (path))
            return RootInsidePath;
    }

    return Unrelated;
}

bool LibraryState::hasSourceNamed (const juce::String& name) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Case is ignored, so "drums" counts as taken when "Drums" is registered.
    return std::any_of (sources.begin(), sources.end(), [&name] (const SourcePtr& s) { return s->getName().equalsIgnoreCase (name); });
}

// Local libraries are always offered; store packs once they have content
// or while the account is logged in.
std::vector<std::pair<juce::String, int>> LibraryState::getSourceNamesMatching (const juce::String& prefix) const
{
    // Read before the lock is taken, so the account is not queried while other threads wait for
    // the register.
    const auto loggedIn = account->isLoggedIn();
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<std::pair<juce::String, int>> result;

    for (const auto& source : sources)
    {
        const auto name = source->getName();

        if ((loggedIn || source->isSearchable()) && name.startsWithIgnoreCase (prefix))
            result.emplace_back (name, source->getId());
    }

    return result;
}

LibraryState::SourcePtr LibraryState::getSortedSource (int indexToFind, int sortField, bool ascending) const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto size = (int) sources.size();

    // Both bounds are checked before the casts to size_t, where a negative position would turn
    // into a huge one. An empty register always ends here.
    if (indexToFind < 0 || indexToFind >= size)
        return nullptr;

    // For an unrecognised field the position refers to registration order and ascending has no
    // effect.
    if (sortField != FileSource::SortByName && sortField != FileSource::SortByOrder && sortField != FileSource::SortByRegistration)
        return sources[(size_t) indexToFind];

    // Sorts a copy, because the order of sources is itself the registration order that other
    // lookups rely on. The copy and sort are repeated on every call, so fetching a whole list row
    // by row costs one sort per row.
    auto sorted = sources;

    // The stable sort keeps sources with equal names in registration order, so a row does not jump
    // between calls. SortByRegistration needs no branch, as the copy already has that order.
    if (sortField == FileSource::SortByName)
        std::stable_sort (sorted.begin(), sorted.end(), [] (const SourcePtr& a, const SourcePtr& b)
        {
            return a->getName().toLowerCase() < b->getName().toLowerCase();
        });
    else if (sortField == FileSource::SortByOrder)
        std::stable_sort (sorted.begin(), sorted.end(), [] (const SourcePtr& a, const SourcePtr& b)
        {
            return a->getOrder() < b->getOrder();
        });

    // Descending reads the same list from the far end: with five sources, position 0 gives element
    // 4. Ties are therefore reversed too.
    return sorted[(size_t) (ascending ? indexToFind : size - 1 - indexToFind)];
}

std::vector<LibraryState::SourcePtr> LibraryState::getSources() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // The vector is a copy but the sources in it are shared, so the caller sees later changes to
    // their counts and status, though not later additions or removals.
    return sources;
}

std::set<int> LibraryState::getSourceIds() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::set<int> result;

    for (const auto& entry : index)
        result.insert (entry.first);

    return result;
}

std::vector<int> LibraryState::getActiveSourceIds() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<int> result;

    // The result follows registration order, unlike getKeepMissingSourceIds, which walks the map
    // and returns ascending ids.
    for (const auto& source : sources)
        if (source->isSearchable())
            result.push_back (source->getId());

    return result;
}

std::vector<int> LibraryState::getKeepMissingSourceIds() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<int> result;

    for (const auto& entry : index)
        if (entry.second->hasStatus (SourceStatus::KeepMissing))
            result.push_back (entry.first);

    return result;
}

std::vector<LibraryState::SourcePtr> LibraryState::getInterruptedSources() const
{
    std::vector<SourcePtr> inIdOrder;
    {
        // The inner block ends the lock as soon as the snapshot is taken; the filtering below
        // works on the copy.
        const std::lock_guard<std::mutex> guard (lock);
        inIdOrder = valuesInIdOrder (index);
    }

    std::vector<SourcePtr> result;

    for (const auto& source : inIdOrder)
        if (source->hasStatus (SourceStatus::Scanning | SourceStatus::Tagging) && ! source->hasStatus (SourceStatus::KeepMissing))
            result.push_back (source);

    return result;
}

std::vector<LibraryState::SourcePtr> LibraryState::getMissingSources() const
{
    std::vector<SourcePtr> inIdOrder;
    {
        const std::lock_guard<std::mutex> guard (lock);
        inIdOrder = valuesInIdOrder (index);
    }

    // The file system is asked outside the lock: a slow network share must
    // not hold up the other threads.
    std::vector<SourcePtr> result;

    for (const auto& source : inIdOrder)
    {
        // Store packs and sources marked KeepMissing are skipped before the disk is touched, so
        // they are never listed, even when their folder is gone.
        if (source->isStorePack() || source->hasStatus (SourceStatus::KeepMissing))
            continue;

        const auto root = source->getRoot();

        // An unset root counts as missing without asking the file system.
        if (root == juce::File() || ! root.exists())
            result.push_back (source);
    }

    return result;
}

int LibraryState::countBusySources() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (sources.begin(), sources.end(), [] (const SourcePtr& s) { return s->hasStatus (SourceStatus::busyMask); });
}

int LibraryState::countKeepMissingSources() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (sources.begin(), sources.end(), [] (const SourcePtr& s) { return s->hasStatus (SourceStatus::KeepMissing); });
}

int LibraryState::countStorePacks (const std::vector<int>& ids) const
{
    const std::lock_guard<std::mutex> guard (lock);

    if (ids.empty())
        return (int) std::count_if (sources.begin(), sources.end(), [] (const SourcePtr& s) { return s->isStorePack(); });

    int count = 0;

    // Unregistered ids add nothing, and an id listed twice is counted twice: { 7, 7 } gives 2 if
    // source 7 is a store pack.
    for (const auto id : ids)
        if (auto source = findInIndex (id); source != nullptr && source->isStorePack())
            ++count;

    return count;
}

int LibraryState::countActiveSources() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) std::count_if (sources.begin(), sources.end(), [] (const SourcePtr& s) { return s->isSearchable(); });
}

bool LibraryState::isEmpty() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return sources.empty();
}

// An empty library reports nothing analysed rather than dividing by zero.
LibraryState::AnalysisProgress LibraryState::getAnalysisProgress() const
{
    const std::lock_guard<std::mutex> guard (lock);
    AnalysisProgress progress;

    for (const auto& source : sources)
    {
        progress.fileCount += source->getFileCount();
        progress.analysedCount += source->getAnalysedCount();
    }

    // With 200 files of which 50 are analysed this gives 25. The casts to float round counts above
    // 16777216, which affects only the percentage and not the two totals.
    if (progress.fileCount != 0)
        progress.percentAnalysed = (float) ((double) (float) progress.analysedCount * 100.0 / (double) (float) progress.fileCount);

    return progress;
}

int LibraryState::getBeingAnalysedSourceId() const
{
    const std::lock_guard<std::mutex> guard (lock);

    // Relies on the status bit that setCurrentAnalysisSource moves from source to source. With no
    // source marked the result is -1, so callers must check for it before using the id.
    for (const auto& source : sources)
        if (source->hasStatus (SourceStatus::BeingAnalysed))
            return source->getId();

    return noAnalysisSource;
}

bool LibraryState::hasLocalSources() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Returns the flag kept by updateDerivedFlags, which spares a walk over the sources but is
    // right only if each writer that affects it has called that method.
    return localSources;
}

bool LibraryState::hasUndownloadedPacks() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return undownloadedPacks;
}

} // namespace vexa
