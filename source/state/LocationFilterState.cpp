/*
 * Decides which sources and folders a search covers and keeps that decision as child nodes of one
 * state node. Library entries carry an inclusion flag and a force flag; a pack node, while
 * present, overrides the inclusion flags, and a folder node narrows the search to one source and a
 * list of folder ids. selectPack clears the other choices first, while selectFolder makes its
 * source the only included one. Source events from the library add, remove or resynchronise
 * entries, and validate checks the node against the library and the disk.
 */
#include "state/LocationFilterState.h"

namespace vexa
{

LocationFilterState::LocationFilterState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services)
    : ValueTreeWrapper (std::move (node), undoManagerToUse),
      libraryState (services.library)
{
    sourceActionSubscription = libraryState.getSourceActionObservable().subscribe (
        [this] (const SourceActionDetails& details) { onSourceAction (details); });
}

LocationFilterState::~LocationFilterState()
{
    sourceActionSubscription.unsubscribe();
}

juce::ValueTree LocationFilterState::findEntry (int id) const
{
    // The hasProperty test matters for id 0: a missing property converts to 0 and would otherwise
    // match.
    for (const auto& child : state)
        if (child.hasProperty (Ids::sourceId) && (int) child.getProperty (Ids::sourceId) == id)
            return child;

    return {};
}

bool LocationFilterState::isSearchable (int id) const
{
    const auto source = libraryState.getSource (id);
    return source != nullptr && source->isSearchable();
}

juce::ValueTree LocationFilterState::appendLibraryEntry (int id, bool included)
{
    juce::ValueTree entry { Ids::LOCATION_FILTER_LIBRARY };
    entry.setProperty (Ids::sourceId, id, nullptr);
    entry.setProperty (Ids::sourceIncluded, included, nullptr);
    entry.setProperty (Ids::forceFilter, false, nullptr);
    state.appendChild (entry, undoManager);
    return entry;
}

bool LocationFilterState::isLibraryIncluded (int id)
{
    const auto entry = findEntry (id);

    if (! entry.isValid())
    {
        resetLibraryEntries();
        return false;
    }

    return entry.getProperty (Ids::sourceIncluded);
}

std::vector<int> LocationFilterState::getIncludedSourceIds() const
{
    // A selected pack replaces the library entries altogether, so their flags are not read while
    // it exists.
    const auto pack = state.getChildWithName (Ids::LOCATION_FILTER_PACK);

    if (pack.isValid())
        return { (int) pack.getProperty (Ids::sourceId, 0) };

    std::vector<int> ids;

    for (const auto& child : state)
        if (child.hasType (Ids::LOCATION_FILTER_LIBRARY) && (bool) child.getProperty (Ids::sourceIncluded))
            ids.push_back (child.getProperty (Ids::sourceId));

    return ids;
}

bool LocationFilterState::isPackFilterActive() const
{
    return state.getChildWithName (Ids::LOCATION_FILTER_PACK).isValid();
}

int LocationFilterState::getSelectedPackSourceId() const
{
    // Without a pack the child is an invalid tree, whose getProperty returns the given default,
    // -1.
    return state.getChildWithName (Ids::LOCATION_FILTER_PACK).getProperty (Ids::sourceId, -1);
}

bool LocationFilterState::isFolderFilterActive() const
{
    return state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER).isValid();
}

juce::String LocationFilterState::getSelectedFolderName() const
{
    return state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER).getProperty (Ids::folderName).toString();
}

juce::String LocationFilterState::getSelectedFolderIds() const
{
    const auto folder = state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER);

    if (! folder.isValid())
        return {};

    juce::StringArray ids;
    ids.add (folder.getProperty (Ids::folderId).toString());

    // Only children of type folderId belong to the subtree. The folderIsParent children also carry
    // a folderId property, but they are ancestors and would widen the search.
    for (const auto& child : folder)
        if (child.hasType (Ids::folderId))
            ids.add (child.getProperty (Ids::folderId).toString());

    return ids.joinIntoString (",");
}

bool LocationFilterState::isFolderSelected (int id) const
{
    const auto folder = state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER);
    return folder.isValid() && (int) folder.getProperty (Ids::folderId, -1) == id;
}

bool LocationFilterState::isInsideSelectedFolder (int id) const
{
    const auto folder = state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER);

    for (const auto& child : folder)
        if (child.hasType (Ids::folderId) && (int) child.getProperty (Ids::folderId) == id)
            return true;

    return false;
}

bool LocationFilterState::isParentFolderSelected (int id) const
{
    const auto folder = state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER);

    for (const auto& child : folder)
        if (child.hasType (Ids::folderIsParent) && (int) child.getProperty (Ids::folderId) == id)
            return true;

    return false;
}

bool LocationFilterState::isForceFilterActive() const
{
    for (const auto& child : state)
        if ((bool) child.getProperty (Ids::forceFilter))
            return true;

    return false;
}

bool LocationFilterState::isFiltering() const
{
    if (isForceFilterActive() || isFolderFilterActive() || isPackFilterActive())
        return true;

    // With 3 active sources, 2 included ones count as a filter and 3 do not. With no active source
    // there is nothing to narrow, so the answer is false whatever the entries say.
    const auto searchable = libraryState.countActiveSources();
    return searchable > 0 && (int) getIncludedSourceIds().size() != searchable;
}

juce::ValueTree LocationFilterState::getOrCreateLibraryEntry (int id, bool included)
{
    // An existing entry keeps its flag; included applies only to a new one.
    if (auto entry = findEntry (id); entry.isValid())
        return entry;

    return appendLibraryEntry (id, included);
}

void LocationFilterState::setLibraryIncluded (int id, bool included, bool exclusive)
{
    // Exclusive means every library flag is cleared before the chosen one is set: with 1, 2 and 3
    // included, a call for 2 with included true leaves only 2. Entries are kept, not removed, so
    // the others can be switched on again.
    if (exclusive)
        for (auto child : state)
            if (child.hasType (Ids::LOCATION_FILTER_LIBRARY))
                child.setProperty (Ids::sourceIncluded, false, undoManager);

    // The returned tree is a handle to the node in state, so setting the property on the temporary
    // changes the stored entry.
    getOrCreateLibraryEntry (id, true).setProperty (Ids::sourceIncluded, included, undoManager);
    sendChangeMessage();
}

void LocationFilterState::resetLibraryEntries()
{
    // This removes the pack and folder nodes as well as the library entries, so a rebuild also
    // ends those selections and all force flags.
    state.removeAllChildren (undoManager);

    for (const auto& source : libraryState.getSources())
        appendLibraryEntry (source->getId(), source->isSearchable());
}

void LocationFilterState::clearLocationFilter()
{
    for (const auto& source : libraryState.getSources())
        setLibraryIncluded (source->getId(), source->isSearchable(), false);

    clearFolderSelection();
    clearPackSelection();
    clearForceFilters();
}

void LocationFilterState::clearForceFilters()
{
    for (auto child : state)
        if ((bool) child.getProperty (Ids::forceFilter))
            child.setProperty (Ids::forceFilter, false, undoManager);
}

void LocationFilterState::setForceFilter (int id)
{
    if (auto entry = findEntry (id); entry.isValid())
        entry.setProperty (Ids::forceFilter, true, undoManager);
    else
        resetLibraryEntries();

    sendChangeMessage();
}

void LocationFilterState::selectPack (int id)
{
    clearLocationFilter();

    auto pack = state.getChildWithName (Ids::LOCATION_FILTER_PACK);

    if (! pack.isValid())
    {
        pack = juce::ValueTree { Ids::LOCATION_FILTER_PACK };
        // No undo manager is passed, as for the folder node, so adding this node is not an undo
        // step, unlike changes to library entries.
        state.appendChild (pack, nullptr);
    }

    if ((int) pack.getProperty (Ids::sourceId, -1) != id)
        pack.setProperty (Ids::sourceId, id, nullptr);
}

void LocationFilterState::clearPackSelection()
{
    const auto pack = state.getChildWithName (Ids::LOCATION_FILTER_PACK);

    if (pack.isValid())
        state.removeChild (pack, nullptr);

    sendChangeMessage();
}

void LocationFilterState::selectFolder (const juce::String& folderPath, int id, const std::vector<int>& subtreeIds,
                                        const std::vector<int>& parentIds)
{
    // For subtreeIds {7, 8, 9} and parentIds {7, 3}, the node gets folderId 7, two folderId
    // children 8 and 9, and two folderIsParent children 7 and 3. getSelectedFolderIds then gives
    // "7,8,9", isInsideSelectedFolder is true for 8 but not for 7, and isParentFolderSelected is
    // true for both 7 and 3.
    auto folder = state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER);

    if (! folder.isValid())
    {
        folder = juce::ValueTree { Ids::LOCATION_FILTER_SELECTED_FOLDER };
        state.appendChild (folder, nullptr);
    }

    // Selecting the same path again changes nothing and sends no message. The hasProperty test
    // keeps a node just created, whose missing name reads as an empty string, from matching an
    // empty path.
    if (folder.getProperty (Ids::folderName).toString() == folderPath && folder.hasProperty (Ids::folderName))
        return;

    folder.setProperty (Ids::folderName, folderPath, nullptr);
    folder.setProperty (Ids::sourceId, id, nullptr);

    if (! subtreeIds.empty())
        folder.setProperty (Ids::folderId, subtreeIds.front(), nullptr);

    // The old ids have to go first, or the new selection would also cover folders of the previous
    // one.
    folder.removeAllChildren (nullptr);

    for (size_t i = 1; i < subtreeIds.size(); ++i)
    {
        juce::ValueTree below { Ids::folderId };
        below.setProperty (Ids::folderId, subtreeIds[i], nullptr);
        folder.appendChild (below, nullptr);
    }

    for (const auto parentId : parentIds)
    {
        juce::ValueTree parent { Ids::folderIsParent };
        parent.setProperty (Ids::folderId, parentId, nullptr);
        folder.appendChild (parent, nullptr);
    }

    setLibraryIncluded (id, true, true);
}

void LocationFilterState::clearFolderSelection()
{
    const auto folder = state.getChildWithName (Ids::LOCATION_FILTER_SELECTED_FOLDER);

    if (folder.isValid())
        state.removeChild (folder, nullptr);
}

void LocationFilterState::validate()
{
    if (isFolderFilterActive())
    {
        const auto name = getSelectedFolderName();

        // The absolute path test comes first because juce::File expects an absolute path and
        // asserts on others in debug builds.
        if (! juce::File::isAbsolutePath (name) || ! juce::File (name).exists())
            clearFolderSelection();
    }

    // One node per source plus one for each active selection: 3 sources and a selected folder make
    // 4. Only the number is compared, so a differing count leads to a full rebuild, while an equal
    // count leaves the entries as they are.
    const auto expected = (isFolderFilterActive() ? 1 : 0) + (isPackFilterActive() ? 1 : 0)
                          + (int) libraryState.getSources().size();

    if (state.getNumChildren() != expected)
        resetLibraryEntries();
}

void LocationFilterState::onSourceAction (const SourceActionDetails& details)
{
    const auto isAddOrRemove = details.action == SourceActionDetails::Added
                               || details.action == SourceActionDetails::Removed;

    if (! isAddOrRemove)
        return;

    // An event for all sources names no single id, so the entries are compared with the whole
    // library instead.
    if (details.sourceId == SourceActionDetails::allSources)
    {
        syncLibraryEntries();
        return;
    }

    if (details.action == SourceActionDetails::Removed)
    {
        if (const auto entry = findEntry (details.sourceId); entry.isValid())
            state.removeChild (entry, undoManager);

        return;
    }

    // A source that already has an entry keeps the user's choice; a new one starts included only
    // if it is searchable.
    getOrCreateLibraryEntry (details.sourceId, isSearchable (details.sourceId));
}

void LocationFilterState::syncLibraryEntries()
{
    // The first forced entry decides; -1 stands for none. It is looked up before any entry
    // changes, since its id governs both the kept and the new entries below.
    int forcedId = -1;

    for (const auto& child : state)
    {
        if ((bool) child.getProperty (Ids::forceFilter))
        {
            forcedId = child.getProperty (Ids::sourceId, -1);
            break;
        }
    }

    // Ids are struck off as their entries are met, so what is left at the end has no entry yet.
    // With entries 1 and 2 and library sources 2 and 3, entry 1 is gone, 2 is kept and 3 remains
    // to be appended.
    auto remaining = libraryState.getSourceIds();
    std::vector<juce::ValueTree> gone;

    for (const auto& child : state)
    {
        if (! child.hasType (Ids::LOCATION_FILTER_LIBRARY))
            continue;

        const int id = child.getProperty (Ids::sourceId);

        if (remaining.erase (id) == 0)
        {
            // Removal waits until the loop is done, because removing a child while walking the
            // children would shift the positions of those after it.
            gone.push_back (child);
            continue;
        }

        // The entry exists and exclusive is false, so this changes a flag without altering the
        // list being walked.
        if (forcedId != -1)
            setLibraryIncluded (id, id == forcedId, false);

        // A store pack that has content is always searchable, even beside a
        // forced library.
        const auto source = libraryState.getSource (id);

        // The flag is read again after the forced pass: with 4 forced, entry 6 was just excluded,
        // and having content includes it again.
        if (! (bool) child.getProperty (Ids::sourceIncluded) && source != nullptr
            && source->hasStatus (SourceStatus::HasContent))
            setLibraryIncluded (id, true, false);
    }

    for (const auto& entry : gone)
        state.removeChild (entry, undoManager);

    // With a source forced, a new one joins excluded unless it is the forced source itself.
    for (const auto id : remaining)
        appendLibraryEntry (id, isSearchable (id) && (forcedId == -1 || forcedId == id));
}

} // namespace vexa
