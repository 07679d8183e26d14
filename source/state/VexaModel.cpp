/*
 * Keeps the program's state in one value tree and works on it through a typed wrapper for each
 * known child node. A host state comes in through setStateTree, which fills or builds the wrappers
 * in setupStates, converts older versions in createOrUpdateState and then writes the version. User
 * actions set cached values in the wrappers, and buildSearchQuery gathers those values into a
 * query. The chosen search tags are also held in searchTags, which has to be kept in step with
 * searchFilterState. Methods that use a wrapper need createFreshState or setStateTree to have run
 * first.
 */
#include "state/ValueTreeWrapper.h"
#include "state/VexaModel.h"

#include "state/SamplerState.h"
#include "state/TimestretcherState.h"
#include "state/TreeBytesCheck.h"
#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "state/SharedUserAccountState.h"
#include "state/UserAccountState.h"
#include "state/AudioFiltersState.h"
#include "state/AudioLibraryItem.h"
#include "state/DragOptionState.h"
#include "state/FavouritesModel.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/LibraryQueries.h"
#include "state/LibraryState.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/MidiState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "platform/MainLog.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vexa
{

namespace
{
    constexpr int noSelectedId = -1;
    // Text values of dragOption: createOrUpdateState compares states older than version 4 with the
    // first, then overwrites the property with the second.
    constexpr const char* dragTrimmed = "DRAG_TRIMMED";
    constexpr const char* dragDeprecated = "DRAG_DEPRECATED";

    // The node types that have a wrapper, in the order set-up visits them.
    bool isWrapperNodeType (const juce::Identifier& type)
    {
        // Keep this list in step with setupStates. A type that is set up but missing here would
        // count as unknown on the next load: setStateTree would remove its live node and append a
        // copy, leaving the wrapper on a detached node.
        static const juce::Identifier types[] = {
            LayoutState::Ids::LAYOUT,
            SamplerState::Ids::SAMPLER,
            SearchFilterState::Ids::SEARCH_FILTER,
            TimestretcherState::Ids::TIMESTRETCHER,
            DragOptionState::Ids::DRAG_OPTION,
            SelectedSampleState::Ids::SELECTED_SAMPLE,
            HostState::Ids::HOST,
            MidiState::Ids::MIDI,
            LocationFilterState::Ids::LOCATION_FILTER,
            UserAccountState::Ids::USER_ACCOUNT,
            AudioFiltersState::Ids::AUDIOFILTERS,
            LibraryTreeState::Ids::LIBRARY_TREE,
        };

        return std::find (std::begin (types), std::end (types), type) != std::end (types);
    }

    // One step of set-up: find or make the node in the tree, then build the
    // wrapper on it, fill the live node from it, or reset the live node.
    // Wrappers that work with process-wide objects are given them.
    template <typename Wrapper>
    std::unique_ptr<Wrapper> makeWrapper (juce::ValueTree node, juce::UndoManager& undoManager, const ModelServices& services)
    {
        // The choice is made at compile time from the constructors the wrapper has, so a wrapper
        // that needs the services just declares them as a third parameter.
        if constexpr (std::is_constructible_v<Wrapper, juce::ValueTree, juce::UndoManager*, const ModelServices&>)
            return std::make_unique<Wrapper> (node, &undoManager, services);
        else
            return std::make_unique<Wrapper> (node, &undoManager);
    }

    template <typename Wrapper, typename Reset>
    void setUpNode (juce::ValueTree& tree, const juce::Identifier& type, juce::UndoManager& undoManager,
                    const ModelServices& services, std::unique_ptr<Wrapper>& wrapper, Reset&& reset)
    {
        // Has to be read before the next line, which creates a missing child and would make this
        // true every time.
        const bool existed = tree.getChildWithName (type).isValid();
        auto child = tree.getOrCreateChildWithName (type, &undoManager);

        if (wrapper == nullptr)
        {
            // The first set-up binds the wrapper to this very child, so the tree passed in must
            // then be the live one. Values already in the child are kept; a child just created
            // gets its defaults.
            wrapper = makeWrapper<Wrapper> (child, undoManager, services);
            if (! existed)
                reset (*wrapper);
        }
        else if (existed)
        {
            // The framework's copy of a node onto itself would drop its children.
            if (child != wrapper->getState())
                wrapper->assign (child);
        }
        else
        {
            // The incoming tree lacked this node, so the live one goes back to defaults instead of
            // keeping values from the state before.
            reset (*wrapper);
        }
    }
}

VexaModel::VexaModel (const ModelServices& servicesToUse, SampleListModel* sampleList, MultipleSelectionModel* multipleSelection)
    : services (servicesToUse),
      account (services.account),
      sampleListModel (sampleList),
      multipleSelectionModel (multipleSelection),
      libraryState (services.library),
      tagsModel (services.tags),
      favouritesModel (services.favourites),
      mainLog (services.log),
      libraryQueries (services.libraryQueries)
{
    undoManager.watch (state);
    log ("Model:: Create Vexa Model");

    // The selected sample shows what a read finds its file has now, as its row
    // does: tags another instance gave it, the name and path it was renamed
    // or moved to on disk.
    if (sampleListModel != nullptr)
        sampleListModel->setSelectedReadAgainCallback ([this] (const std::shared_ptr<AudioLibraryItem>& item)
        {
            // isStateOnly is true from set-up until selectItem, so a selection that exists only as
            // restored values is not overwritten. An item that is no longer the selected one is
            // ignored too.
            if (item != selectedItem || selectedSampleState == nullptr || selectedSampleState->isStateOnly.get())
                return;

            selectedSampleState->samplePath = item->getFile().getFullPathName();
            selectedSampleState->sampleSource = item->getSourceId();
            selectedSampleState->setTags (item->getTags());
        });
}

VexaModel::~VexaModel()
{
    // The callback captures this model, so it must be gone before the model is, in case the list
    // lives longer.
    if (sampleListModel != nullptr)
        sampleListModel->setSelectedReadAgainCallback (nullptr);
}

//==============================================================================
void VexaModel::createFreshState()
{
    // setupStates makes all wrappers in one go, so a null layoutState stands for none of them
    // existing yet.
    if (layoutState == nullptr)
        setupStates (state);
    else
        resetAllNodes();

    writeVersion (currentVersion);
}

// Runs on the live tree when the wrappers are to be built, or on a copy of a loaded tree when they
// exist and are to be filled. The lambda in each step gives a node without data its defaults.
void VexaModel::setupStates (juce::ValueTree tree)
{
    setUpNode (tree, LayoutState::Ids::LAYOUT, undoManager, services, layoutState, [] (auto& w) { w.reset(); });
    setUpNode (tree, SamplerState::Ids::SAMPLER, undoManager, services, samplerState, [] (auto& w) { w.refresh(); });
    setUpNode (tree, SearchFilterState::Ids::SEARCH_FILTER, undoManager, services, searchFilterState, [] (auto& w) { w.reset(); });
    setUpNode (tree, TimestretcherState::Ids::TIMESTRETCHER, undoManager, services, timestretcherState, [] (auto& w) { w.refresh(); });
    setUpNode (tree, DragOptionState::Ids::DRAG_OPTION, undoManager, services, dragOptionState, [] (auto& w) { w.reset(); });
    setUpNode (tree, SelectedSampleState::Ids::SELECTED_SAMPLE, undoManager, services, selectedSampleState, [] (auto& w) { w.reset(); });
    setUpNode (tree, HostState::Ids::HOST, undoManager, services, hostState, [] (auto& w) { w.reset(); });
    setUpNode (tree, MidiState::Ids::MIDI, undoManager, services, midiState, [] (auto& w) { w.reset(); });
    setUpNode (tree, LocationFilterState::Ids::LOCATION_FILTER, undoManager, services, locationFilterState, [] (auto& w) { w.resetLibraryEntries(); });
    setUpNode (tree, UserAccountState::Ids::USER_ACCOUNT, undoManager, services, userAccountState, [] (auto& w) { w.reset(); });
    setUpNode (tree, AudioFiltersState::Ids::AUDIOFILTERS, undoManager, services, audioFiltersState, [] (auto& w) { w.reset(); });
    setUpNode (tree, LibraryTreeState::Ids::LIBRARY_TREE, undoManager, services, libraryTreeState, [] (auto& w) { w.reset(); });

    // Whatever selection the tree holds is just stored values at this point; no library item
    // stands behind it until selectItem runs.
    selectedSampleState->isStateOnly = true;
}

// Resets through the existing wrappers instead of making new ones, so pointers and listeners
// attached to them stay valid. A wrapper added to setupStates belongs here as well.
void VexaModel::resetAllNodes()
{
    layoutState->reset();
    samplerState->refresh();
    searchFilterState->reset();
    timestretcherState->refresh();
    dragOptionState->reset();
    selectedSampleState->reset();
    hostState->reset();
    midiState->reset();
    locationFilterState->resetLibraryEntries();
    userAccountState->reset();
    audioFiltersState->reset();
    libraryTreeState->reset();
    selectedSampleState->isStateOnly = true;
}

void VexaModel::setStateTree (const juce::ValueTree& loaded)
{
    log ("Model::  set state tree");

    // An invalid tree or one with another root type is replaced by defaults, so the model is
    // usable after this call whatever was passed in.
    if (! loaded.isValid() || ! loaded.hasType (Ids::WAVE))
    {
        log ("Model:: State from the host is not a " + Ids::WAVE.toString() + " tree, using a fresh state");
        createFreshState();
        return;
    }

    // Without a version there is no telling which conversions apply, so the content is dropped and
    // defaults are used.
    if (! loaded.hasProperty (Ids::version))
    {
        createFreshState();
        return;
    }

    const int loadedVersion = loaded.getProperty (Ids::version);

    // This only logs. Which values are converted is decided in createOrUpdateState.
    if (loadedVersion != currentVersion)
        log ("Model:: State version is different, convert if necessary. Loaded " + juce::String (loadedVersion)
             + " != Current " + juce::String (currentVersion));

    // Once the tree has children, wrappers are bound to them. Replacing those children would leave
    // the wrappers on detached nodes, so the loaded values are copied into the live nodes instead.
    if (state.getNumChildren() > 0)
    {
        ValueTreeWrapper::copyPropertiesInOrder (state, loaded, &undoManager);

        // Set-up adds the nodes the loaded tree lacks to that tree; work on a copy.
        auto incoming = loaded.createCopy();
        // The wrappers exist here, so each one copies its node out of incoming, or is reset where
        // the loaded tree had no such node.
        setupStates (incoming);

        // Nodes this version doesn't know travel on unchanged.
        for (int i = state.getNumChildren(); --i >= 0;)
            if (! isWrapperNodeType (state.getChild (i).getType()))
                state.removeChild (i, &undoManager);

        // A node can have just one parent, so a copy is appended and the loaded tree stays whole.
        // These nodes end up after the wrapped ones.
        for (const auto& child : loaded)
            if (! isWrapperNodeType (child.getType()))
                state.appendChild (child.createCopy(), &undoManager);
    }
    else
    {
        // The content has to be in place before set-up: wrappers bind to the children they find,
        // and copying afterwards would remove those children again.
        state.copyPropertiesAndChildrenFrom (loaded, &undoManager);
        setupStates (state);
    }

    // A version of 0 or less, which is also what non-numeric text turns into, gets no conversion.
    if (loadedVersion > 0)
        createOrUpdateState (loadedVersion);

    // createOrUpdateState has already written this when it ran; the call here also covers the
    // versions that skipped it.
    writeVersion (versionToKeep (loadedVersion));
}

// Converts values in place through the wrappers, so set-up has to come first. The steps add up:
// version 2 gets the stretch and the drag conversion, version 3 the drag conversion from text,
// version 4 the one from a number, and later versions none.
void VexaModel::createOrUpdateState (int loadedVersion)
{
    log ("VexaModel:: Create or update state. Loaded state version " + juce::String (loadedVersion));

    if (loadedVersion < 3)
    {
        log ("VexaModel:: updating loaded state for timestretch presets");
        // Before version 3 the sampler's stretchMode held this switch, so its value is carried
        // over to the timestretcher.
        timestretcherState->stretchEnabled = samplerState->stretchMode.get();
    }

    if (loadedVersion < 4)
    {
        // Must read dragOption before the next line overwrites it. The text DRAG_TRIMMED gives
        // false; other text, including an empty one, gives true.
        dragOptionState->DRAG_RAW = dragOptionState->dragOption.get() != dragTrimmed;
        dragOptionState->dragOption = juce::String (dragDeprecated);
    }
    else if (loadedVersion == 4)
    {
        // Version 4 kept the choice as a number in dragOptions: 1 gives true, other numbers give
        // false.
        dragOptionState->DRAG_RAW = dragOptionState->dragOptions.get() == 1;
    }

    writeVersion (versionToKeep (loadedVersion));
}

int VexaModel::versionToKeep (int loadedVersion) const
{
    // A newer program's state keeps its number, so that program still knows it.
    return juce::jmax (loadedVersion, currentVersion);
}

void VexaModel::writeVersion (int version)
{
    state.setProperty (Ids::version, version, &undoManager);
    // helpText is emptied with each version write, so text that came with a loaded state does not
    // stay.
    state.setProperty (Ids::helpText, juce::String(), &undoManager);
}

juce::ValueTree VexaModel::getStateTree()
{
    log ("Model:: Getting state tree");
    // A value tree is a handle to shared data, so the caller gets the live node and not a
    // snapshot; changes made through it reach the wrappers.
    return state;
}

bool VexaModel::hasVersion() const
{
    // True once createFreshState or setStateTree has run, since both finish by writing the
    // version.
    return state.hasProperty (Ids::version);
}

bool VexaModel::isWrappedNodeType (const juce::Identifier& type)
{
    return isWrapperNodeType (type);
}

// Returns an invalid tree for bytes it refuses, which setStateTree answers with a fresh state.
// Bytes pass three stages: a check of their structure, the framework's reader, and a comparison
// with what the result writes back.
juce::ValueTree VexaModel::readStateTree (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    // Has to come before the reader, which acts on the counts and lengths it finds in the bytes.
    if (! TreeBytesCheck::isWholeTree (data, numBytes))
        return {};

    auto tree = juce::ValueTree::readFromData (data, numBytes);

    if (! tree.isValid())
        return {};

    // The reader stops quietly at the end of the data; a tree that was cut
    // short writes back to fewer or different bytes.
    juce::MemoryOutputStream written;
    tree.writeToStream (written);

    // The sizes are compared first, so memcmp never reads past the end of either buffer.
    if (written.getDataSize() != numBytes || std::memcmp (written.getData(), data, numBytes) != 0)
        return {};

    return tree;
}

// Empties the library, tags, favourites and lists along with the wrappers, where createFreshState
// resets just the state tree.
void VexaModel::resetEverything()
{
    dataLoaded = false;
    restoredItem.reset();
    selectedItem.reset();

    favouritesModel.clear();

    // These pointers would otherwise keep tag nodes alive after the tag tree is reset below.
    searchTags.clear();

    if (layoutState == nullptr)
    {
        // Nothing was set up yet: the library and the lists are all there is to empty.
        libraryState.clear();
        tagsModel.resetTree();
        sampleListModel->reset();
        return;
    }

    // userAccountState is left out here, unlike in resetAllNodes, so the account node is not
    // reset.
    layoutState->reset();
    selectedSampleState->reset();
    libraryState.clear();
    midiState->reset();
    samplerState->refresh();
    searchFilterState->reset();
    timestretcherState->refresh();
    dragOptionState->reset();
    locationFilterState->resetLibraryEntries();
    audioFiltersState->reset();
    libraryTreeState->reset();
    hostState->reset();

    tagsModel.resetTree();
    sampleListModel->reset();
}

//==============================================================================
void VexaModel::selectItem (const std::shared_ptr<AudioLibraryItem>& item)
{
    if (item == nullptr)
        return;

    // A list id of -1 marks a placeholder row with no sample behind it, so the earlier selection
    // stays.
    if (item->getListId() == -1)
    {
        log ("VexaModel::selectItem . Trying to select placeholder");
        return;
    }

    selectedItem = item;
    log ("Model:: VexaModel Item Selected " + item->getFile().getFullPathName());

    // From here on the read-again callback set in the constructor may update the wrapper for this
    // item.
    selectedSampleState->isStateOnly = false;
    selectedSampleState->setFromItem (item);
    sampleListModel->setSelectedId (item->getListId());
}

// Builds an item for a selection known only from the state. It is kept in restoredItem and
// selectedItem is left alone, so setStartPoint and getSelectedFilePaths do not act on it.
std::shared_ptr<AudioLibraryItem> VexaModel::setupItemFromState (int listId, const juce::String& filePath, int sourceId)
{
    log ("Model:: Setup audio library item from state");

    const auto separator = juce::File::getSeparatorString();
    // For example, "/a/b/kick.wav" gives "kick.wav" where the separator is a slash; a path without
    // a separator is used whole.
    const auto name = filePath.contains (separator) ? filePath.fromLastOccurrenceOf (separator, false, false) : filePath;

    restoredItem = std::make_shared<AudioLibraryItem> (favouritesModel, listId, name, juce::File (filePath), sourceId,
                                                       (juce::int64) 0, (juce::int64) 0, juce::String(), juce::String());
    selectedSampleState->copyToItem (restoredItem.get());
    sampleListModel->setSelectedId (listId);
    restoredItem->setRestoredFromState (true);
    return restoredItem;
}

void VexaModel::setStartPoint (double startPoint)
{
    if (selectedItem == nullptr)
    {
        log ("AppActions:: Model has no selected item. This needs fixing.");
        return;
    }

    // The point is stored twice, rounded to a float in the state and passed as a double to the
    // item, so the two can differ in the last digits.
    selectedSampleState->startPoint = (float) startPoint;
    selectedItem->setStartPoint (startPoint);
}

bool VexaModel::updateFavourite (const std::shared_ptr<AudioLibraryItem>& item)
{
    if (item == nullptr)
        return false;

    // favouritesModel decides; the item, and the state if it shows the same sample, are brought in
    // line with it. A false result can also mean that the item was null.
    const bool favourite = favouritesModel.contains (item->getListId());
    item->setFavourite (favourite);

    if (item->getListId() == selectedSampleState->sampleId.get())
        selectedSampleState->favourite = favourite;

    return favourite;
}

void VexaModel::setSelectedSampleTags (const std::vector<std::shared_ptr<TagNode>>& tags)
{
    selectedSampleState->setTags (tags);
}

int VexaModel::nextPlaybackMode()
{
    const int current = (int) selectedSampleState->playbackMode.get();
    // Steps 0, 1, 2, 3 and back to 0. A stored value outside that range, such as 7 or -1, also
    // goes to 0.
    const int next = (current >= 0 && current < 3) ? current + 1 : 0;
    selectedSampleState->playbackMode = static_cast<decltype (selectedSampleState->playbackMode.get())> (next);
    selectedSampleState->sendChangeMessage();
    return next;
}

int VexaModel::previousPlaybackMode()
{
    const int current = (int) selectedSampleState->playbackMode.get();
    // Steps 0 to 3, 3 to 2, 2 to 1 and 1 to 0; a value outside the range goes to 0.
    const int previous = current == 0 ? 3 : (current == 2 ? 1 : (current == 3 ? 2 : 0));
    selectedSampleState->playbackMode = static_cast<decltype (selectedSampleState->playbackMode.get())> (previous);
    selectedSampleState->sendChangeMessage();
    return previous;
}

juce::Array<juce::File> VexaModel::getSelectedFilePaths() const
{
    // A multiple selection takes precedence over the single selected item. With neither, the
    // result is empty.
    if (! multipleSelectionModel->isEmpty())
        return libraryQueries.getFilePathsForIds (multipleSelectionModel->getSelectedIds());

    if (selectedItem != nullptr)
        return { selectedItem->getFile() };

    return {};
}

//==============================================================================
void VexaModel::setStretchEnabled (bool enabled)
{
    timestretcherState->stretchEnabled = enabled;
}

void VexaModel::setMidiPlaybackMode (int mode)
{
    // The state holds the mode as text, so the number is translated here. An unknown number leaves
    // the stored mode as it was.
    switch (mode)
    {
        case SamplerState::midiModeLoop: samplerState->midiPlaybackMode = juce::String (SamplerState::midiModeLoopText); break;
        case SamplerState::midiModeFull: samplerState->midiPlaybackMode = juce::String (SamplerState::midiModeFullText); break;
        case SamplerState::midiModeStop: samplerState->midiPlaybackMode = juce::String (SamplerState::midiModeStopText); break;
        default: break;
    }
}

void VexaModel::toggleLeftPanel()
{
    layoutState->leftPanelOpen = ! layoutState->leftPanelOpen.get();
    layoutState->sendChangeMessage();
}

void VexaModel::setTagPanelContent (int tagType)
{
    layoutState->tagPanelContent = static_cast<decltype (layoutState->tagPanelContent.get())> (tagType);
    // Sent explicitly, so listeners are told even when the same content is chosen again and no
    // property changes.
    layoutState->sendChangeMessage();
}

std::shared_ptr<TagNode> VexaModel::getTagById (int tagId) const
{
    return tagsModel.getTagById (tagId);
}

void VexaModel::setDataLoaded()
{
    log ("Model:: Data Loaded");
    dataLoaded = true;
}

//==============================================================================
bool VexaModel::toggleSearchTag (const std::shared_ptr<TagNode>& tag, bool force)
{
    // Tags are compared by pointer, so another node object with the same id does not count as
    // chosen.
    auto found = std::find (searchTags.begin(), searchTags.end(), tag);

    if (found != searchTags.end())
    {
        searchTags.erase (found);
    }
    else
    {
        // Only adding is checked; a chosen tag can always be taken out again. On false neither the
        // list nor the filter has changed.
        if (! force && ! isTagSelectable (tag))
            return false;

        searchTags.push_back (tag);
    }

    // The filter is rewritten from the whole list, so searchTags must be complete at this point.
    searchFilterState->setFromTags (searchTags);
    return true;
}

void VexaModel::removeSearchTag (const std::shared_ptr<TagNode>& tag)
{
    auto found = std::find (searchTags.begin(), searchTags.end(), tag);

    if (found != searchTags.end())
        searchTags.erase (found);

    // Runs even when the tag was not in the list, which brings the filter back in step with
    // searchTags.
    searchFilterState->setFromTags (searchTags);
}

bool VexaModel::isTagSelectable (const std::shared_ptr<TagNode>& tag) const
{
    if (tag == nullptr)
        return false;

    // Key and text tags are selectable whatever the current result holds.
    if (tag->getType() == TagNode::keyTag || tag->getType() == TagNode::textTag)
        return true;

    const bool inResult = resultTagIds.count (tag->getId()) > 0;
    const bool narrow = searchFilterState->searchMode.get();

    // In a wide search with text or text tags, a tag has to occur in resultTagIds.
    if (! narrow && (searchFilterState->hasTextTags() || searchFilterState->searchText.get().isNotEmpty()))
        return inResult;

    // With no location, multi-selection or favourites filter, a wide search accepts every tag, and
    // a narrow one does so only before anything is searched. Example: in a narrow search with one
    // tag chosen and resultTagIds holding 5 and 9, tag 5 is selectable and tag 7 is not.
    if (! locationFilterState->isFiltering() && ! searchFilterState->onlyShowMultiselected.get()
        && ! searchFilterState->onlyShowFavouriteSounds.get()
        && (! narrow || (isSearchEmpty() && resultTagIds.empty())))
        return true;

    return inResult;
}

void VexaModel::restoreSearchTags()
{
    log ("Model:: Set search filter tags from restored state");
    // Loading a state fills searchFilterState but not searchTags. Without this step the next
    // toggle would write the old list over the restored tags.
    searchTags = searchFilterState->getTags (SearchFilterState::allTagKinds);

    if (auto root = tagsModel.getRoot())
        root->sendChangeMessage();
}

bool VexaModel::isSearchActive() const
{
    // Reads the tags from the filter and not from searchTags, so the answer is right even before
    // restoreSearchTags has run.
    return ! searchFilterState->getTags (SearchFilterState::allTagKinds).empty()
        || searchFilterState->searchText.get().isNotEmpty()
        || searchFilterState->onlyShowFavouriteSounds.get()
        || locationFilterState->isFiltering()
        || searchFilterState->onlyShowMultiselected.get()
        || searchFilterState->showRecentFiles.get()
        || searchFilterState->showLoops.get() != 0;
}

bool VexaModel::isSearchEmpty() const
{
    // Not the exact opposite of isSearchActive: onlyShowMultiselected is not looked at here, so
    // with that option alone switched on both return true.
    return searchFilterState->searchText.get().isEmpty()
        && searchTags.empty()
        && ! locationFilterState->isFiltering()
        && ! searchFilterState->onlyShowFavouriteSounds.get()
        && ! searchFilterState->showRecentFiles.get()
        && searchFilterState->showLoops.get() == 0;
}

void VexaModel::logLoopState (int loopState)
{
    log ("Model:: Model: show loop state " + juce::String (loopState));
    // Besides logging, this stores the loop filter that getLoopMode translates for the query.
    searchFilterState->showLoops = loopState;
}

void VexaModel::clearSearch()
{
    searchFilterState->searchText = juce::String();
    searchTags.clear();
    searchFilterState->clear();
    locationFilterState->clearLocationFilter();

    // Checked after clear(), so the property is written only if it is still on.
    if (searchFilterState->onlyShowFavouriteSounds.get())
        searchFilterState->onlyShowFavouriteSounds = false;
}

void VexaModel::toggleOnlyShowFavourites()
{
    const bool on = searchFilterState->onlyShowFavouriteSounds.get();

    // Switching on needs at least one favourite, since the list would otherwise be empty;
    // switching off is always possible.
    if (on || favouritesModel.size() > 0)
        searchFilterState->onlyShowFavouriteSounds = ! on;
}

juce::String VexaModel::getSearchText() const { return searchFilterState->searchText.get(); }
void VexaModel::setSearchText (const juce::String& text) { searchFilterState->searchText = text; }

std::vector<std::shared_ptr<TagNode>> VexaModel::getFilterTags (int tagType) const
{
    return searchFilterState->getTags (tagType);
}

int VexaModel::getLoopMode() const
{
    const int showLoops = searchFilterState->showLoops.get();
    // 0 gives all samples, 1 one-shots, and any other value loops.
    return showLoops == 0 ? SearchQuery::allSamples : (showLoops == 1 ? SearchQuery::oneShotsOnly : SearchQuery::loopsOnly);
}

bool VexaModel::isShowingRecentFiles() const { return searchFilterState->showRecentFiles.get(); }
bool VexaModel::isNarrowSearch() const { return searchFilterState->searchMode.get(); }
bool VexaModel::isShowingFavouritesOnly() const { return searchFilterState->onlyShowFavouriteSounds.get(); }

//==============================================================================
std::vector<int> VexaModel::getSearchSourceIds() const
{
    std::vector<int> ids;
    const int accounts = account.getUserCount();
    const bool loggedIn = account.isLoggedIn();

    // An empty result means no limit by source, as buildSearchQuery then leaves the location
    // filter off. That is the case with no accounts, or with a single one that is logged in.
    if (accounts == 0 || (accounts == 1 && loggedIn))
        return ids;

    ids = libraryState.getActiveSourceIds();

    // With several accounts, a logged-in user also gets the sources of the account's products.
    // With one account and nobody logged in, just the active sources remain. Products without a
    // matching source are skipped.
    if (accounts != 1 && loggedIn)
        for (const auto& product : account.getProducts())
            if (product != nullptr)
                if (auto source = libraryState.findSourceByProductId (product->id))
                    ids.push_back (source->getId());

    // unique drops only neighbouring duplicates, so sorting comes first: 7, 3, 7 becomes 3, 7, 7
    // and then 3, 7. A source can be both active and part of a product.
    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    return ids;
}

void VexaModel::setNumberOfAccounts (int numberOfAccounts)
{
    account.setUserCount (numberOfAccounts);
}

SearchQuery VexaModel::buildSearchQuery (bool skipCount)
{
    SearchQuery query;

    // The pair is the offset and the row count of the part of the list to fetch.
    const auto window = sampleListModel->getWindowRange();
    query.offset = window.first;
    query.limit = window.second;
    query.skipCount = skipCount;
    query.notLoggedIn = ! account.isLoggedIn();

    // Recent files ignore text, tags, sources and sorting, which keep the query's defaults. The
    // fixed limit replaces the window's, while the offset stays.
    if (searchFilterState->showRecentFiles.get())
    {
        query.recentOnly = true;
        query.limit = SearchQuery::recentFilesLimit;
    }
    else
    {
        query.text = SearchQuery::cleanText (searchFilterState->searchText.get());
        query.tags = searchFilterState->getTags (TagNode::standardTag);
        query.textTags = searchFilterState->getTags (TagNode::textTag);
        query.keyTags = searchFilterState->getTags (TagNode::keyTag);
        query.favouritesOnly = searchFilterState->onlyShowFavouriteSounds.get();
        query.matchAllTags = searchFilterState->searchMode.get();
        query.loopMode = getLoopMode();
        query.ascending = searchFilterState->sortAscending.get();
        query.sortColumn = searchFilterState->sortColumn.get();

        query.locationFiltered = locationFilterState->isFiltering();

        // A location the user picked wins. Otherwise the sources allowed by the accounts are used,
        // and the filter is switched on only if there are any, because an empty list there stands
        // for no limit.
        if (query.locationFiltered)
        {
            query.sourceIds = locationFilterState->getIncludedSourceIds();
        }
        else
        {
            query.sourceIds = getSearchSourceIds();
            query.locationFiltered = ! query.sourceIds.empty();
        }

        query.packFiltered = locationFilterState->isPackFilterActive();
        query.hideDuplicates = searchFilterState->hideDuplicates.get();
        query.notDownloadedOnly = searchFilterState->onlyShowNotDownloaded.get();

        if (locationFilterState->isFolderFilterActive())
            query.folderIds = locationFilterState->getSelectedFolderIds();
    }

    // Applies to recent files as well. With nothing selected the option has no effect, so it
    // cannot leave the list empty by itself.
    query.multiSelectionOnly = searchFilterState->onlyShowMultiselected.get() && ! multipleSelectionModel->isEmpty();

    // A large selection is read from its table, which the search writes first.
    if (multipleSelectionModel->isSearchedThroughTable())
        query.tempTableName = multipleSelectionModel->getTempTableName();
    else
        query.selectedIds = multipleSelectionModel->getSelectedIds().toStdSet();

    // The selection is passed along even when multiSelectionOnly is false, either as a table name
    // or as a set of ids.
    return query;
}

void VexaModel::log (const juce::String& text) const
{
    mainLog.log (text);
}

} // namespace vexa
