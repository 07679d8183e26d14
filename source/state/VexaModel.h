/*
 * Holds what a plug-in instance remembers: the state tree, the wrappers around its nodes, the
 * selected and restored items, and the tags and keys found by a search. The model owns the
 * wrappers and lends them out as raw pointers, while items and tags are shared, so a holder can
 * keep one after the model has dropped it. The sample list and multiple selection come in from
 * outside and are only pointed to. UI code such as AttributeFilter fetches wrappers here once and
 * then listens to them directly, so the model has to outlive those listeners.
 */
#pragma once

#include "state/ModelServices.h"
#include "state/SearchQuery.h"
#include "state/StateUndoManager.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <set>
#include <vector>

namespace vexa
{

// Forward declarations are enough here because the inline getters only copy pointers. Code that
// calls into a returned wrapper has to include that wrapper's own header.
class AudioFiltersState;
class AudioLibraryItem;
class DragOptionState;
class FavouritesModel;
class HostState;
class LayoutState;
class LibraryState;
class LibraryTreeState;
class LocationFilterState;
class MainLog;
class MidiState;
class MultipleSelectionModel;
class SampleListModel;
class SamplerState;
class SearchFilterState;
class SelectedSampleState;
class SettingsState;
class SharedUserAccountState;
class TagNode;
class TagsModel;
class TimestretcherState;
class UserAccountState;

// The application model of one plug-in instance: its WAVE state tree with one
// typed wrapper per node, the undo manager every state write goes through (its
// history bounded, see StateUndoManager), the search tags and the selected
// sample. Takes over the state the host hands
// back (merged into the live tree, older versions migrated) and builds the
// SearchQuery of every search. Message thread only.
class VexaModel
{
public:
    // Built once and shared by all includers. A juce::Identifier compares by its pooled string
    // pointer, so reusing these spares a pool lookup at each access.
    struct Ids
    {
        static inline const juce::Identifier WAVE { "WAVE" };
        static inline const juce::Identifier version { "version" };
        static inline const juce::Identifier helpText { "helpText" };
    };

    static constexpr int currentVersion = 5;

    VexaModel (const ModelServices& services, SampleListModel* sampleList, MultipleSelectionModel* multipleSelection);
    // Has to be defined where the wrapper types are complete: the unique_ptr members delete them,
    // and a destructor defaulted in this header would not compile.
    ~VexaModel();

    //==============================================================================
    // State tree
    void createFreshState();
    void setupStates (juce::ValueTree tree);
    void setStateTree (const juce::ValueTree& loaded);
    void createOrUpdateState (int loadedVersion);
    juce::ValueTree getStateTree();
    bool hasVersion() const;
    void resetEverything();

    // Reads a state tree saved in the framework's binary form (the one check
    // of such bytes, TreeBytesCheck, runs first); an invalid tree when the
    // data is damaged, cut short or not one whole tree.
    static juce::ValueTree readStateTree (const void* data, size_t numBytes);
    // True for the node types that the model keeps in wrappers; any thread.
    static bool isWrappedNodeType (const juce::Identifier& type);

    //==============================================================================
    // Selection
    void selectItem (const std::shared_ptr<AudioLibraryItem>& item);
    std::shared_ptr<AudioLibraryItem> setupItemFromState (int listId, const juce::String& filePath, int sourceId);
    // Returns the pointer by value, so a caller keeps the item alive even if the selection moves
    // on meanwhile. Null when nothing is selected.
    std::shared_ptr<AudioLibraryItem> getSelectedItem() const { return selectedItem; }
    bool hasSelectedItem() const noexcept { return selectedItem != nullptr; }
    std::shared_ptr<AudioLibraryItem> getRestoredItem() const { return restoredItem; }
    void setStartPoint (double startPoint);
    bool updateFavourite (const std::shared_ptr<AudioLibraryItem>& item);
    void setSelectedSampleTags (const std::vector<std::shared_ptr<TagNode>>& tags);
    int nextPlaybackMode();
    int previousPlaybackMode();
    juce::Array<juce::File> getSelectedFilePaths() const;

    //==============================================================================
    // Node accessors
    void setStretchEnabled (bool enabled);
    void setMidiPlaybackMode (int mode);
    void toggleLeftPanel();
    void setTagPanelContent (int tagType);
    std::shared_ptr<TagNode> getTagById (int tagId) const;
    void setDataLoaded();
    bool isDataLoaded() const noexcept { return dataLoaded; }
    SampleListModel* getSampleListModel() const noexcept { return sampleListModel; }
    // Hands back the pointer as it is held, which starts as null; AttributeFilter tests it before
    // registering as a listener.
    MultipleSelectionModel* getMultipleSelectionModel() const noexcept { return multipleSelectionModel; }
    StateUndoManager& getUndoManager() noexcept { return undoManager; }

    // These getters lend pointers and the model keeps ownership. A component that adds itself as a
    // listener through one has to remove itself before the model goes, as AttributeFilter does in
    // its destructor.
    LayoutState* getLayoutState() const noexcept { return layoutState.get(); }
    SearchFilterState* getSearchFilterState() const noexcept { return searchFilterState.get(); }
    MidiState* getMidiState() const noexcept { return midiState.get(); }
    TimestretcherState* getTimestretcherState() const noexcept { return timestretcherState.get(); }
    SelectedSampleState* getSelectedSampleState() const noexcept { return selectedSampleState.get(); }
    DragOptionState* getDragOptionState() const noexcept { return dragOptionState.get(); }
    LocationFilterState* getLocationFilterState() const noexcept { return locationFilterState.get(); }
    LibraryTreeState* getLibraryTreeState() const noexcept { return libraryTreeState.get(); }
    HostState* getHostState() const noexcept { return hostState.get(); }
    SamplerState* getSamplerState() const noexcept { return samplerState.get(); }
    UserAccountState* getUserAccountState() const noexcept { return userAccountState.get(); }
    AudioFiltersState* getAudioFiltersState() const noexcept { return audioFiltersState.get(); }

    //==============================================================================
    // Search tags and search
    bool toggleSearchTag (const std::shared_ptr<TagNode>& tag, bool force);
    void removeSearchTag (const std::shared_ptr<TagNode>& tag);
    bool isTagSelectable (const std::shared_ptr<TagNode>& tag) const;
    void restoreSearchTags();
    // Refers to the live vector. Copy it before a loop whose body changes the search tags, since a
    // change can invalidate the iterators.
    const std::vector<std::shared_ptr<TagNode>>& getSearchTags() const noexcept { return searchTags; }

    bool isSearchActive() const;
    bool isSearchEmpty() const;
    void logLoopState (int loopState);
    void clearSearch();
    void toggleOnlyShowFavourites();
    juce::String getSearchText() const;
    void setSearchText (const juce::String& text);
    std::vector<std::shared_ptr<TagNode>> getFilterTags (int tagType) const;
    int getLoopMode() const;
    bool isShowingRecentFiles() const;
    bool isNarrowSearch() const;
    bool isShowingFavouritesOnly() const;

    // Replaces the whole set; ids of an earlier search are not merged in.
    void setResultTagIds (const std::set<int>& ids) { resultTagIds = ids; }
    void clearResultTagIds() { resultTagIds.clear(); }
    const std::set<int>& getResultTagIds() const noexcept { return resultTagIds; }
    // Replaces the whole set. The key filter menu reads it to decide which entries can be chosen:
    // with 0 in the set its "No key" entry is enabled, with an empty set it is greyed.
    void setResultKeys (const std::set<int>& keys) { resultKeys = keys; }
    const std::set<int>& getResultKeys() const noexcept { return resultKeys; }
    void setLastCreatedTag (const std::shared_ptr<TagNode>& tag) { lastCreatedTag = tag; }
    std::shared_ptr<TagNode> getLastCreatedTag() const { return lastCreatedTag; }

    std::vector<int> getSearchSourceIds() const;
    // Stores the number of store accounts of the user-product map.
    template <typename UserProductMap>
    void setUserCount (const UserProductMap& userProducts) { setNumberOfAccounts ((int) userProducts.size()); }
    // setUserCount ends here with the map's size cast to int; being a template, it works with any
    // container that has size() and keeps the map's type out of this header.
    void setNumberOfAccounts (int numberOfAccounts);
    // The current search; reads the selection but never writes its table.
    SearchQuery buildSearchQuery (bool skipCount);

private:
    void resetAllNodes();
    int versionToKeep (int loadedVersion) const;
    void writeVersion (int version);
    void log (const juce::String& text) const;

    // Deleted last, in the reverse of this order.
    std::unique_ptr<LayoutState> layoutState;
    std::unique_ptr<SearchFilterState> searchFilterState;
    std::unique_ptr<MidiState> midiState;
    std::unique_ptr<TimestretcherState> timestretcherState;
    std::unique_ptr<SelectedSampleState> selectedSampleState;
    std::unique_ptr<DragOptionState> dragOptionState;
    std::unique_ptr<LocationFilterState> locationFilterState;
    std::unique_ptr<LibraryTreeState> libraryTreeState;
    std::unique_ptr<HostState> hostState;
    std::unique_ptr<SamplerState> samplerState;
    std::unique_ptr<UserAccountState> userAccountState;
    std::unique_ptr<AudioFiltersState> audioFiltersState;

    ModelServices services;
    // Reference members are bound in the constructor and can't be pointed elsewhere later, so the
    // objects behind this one and those below have to outlive the model.
    SharedUserAccountState& account;

    bool dataLoaded = false;
    std::shared_ptr<AudioLibraryItem> restoredItem;
    std::shared_ptr<AudioLibraryItem> selectedItem;
    // Declared after the wrappers, so it is destroyed before them. A wrapper's destructor must
    // therefore not write through it, and moving this line above them would change that order.
    StateUndoManager undoManager;
    SampleListModel* sampleListModel = nullptr;
    MultipleSelectionModel* multipleSelectionModel = nullptr;

    LibraryState& libraryState;
    TagsModel& tagsModel;
    FavouritesModel& favouritesModel;
    MainLog& mainLog;
    LibraryQueries& libraryQueries;

    // Valid from the start, as an empty node of type WAVE. A ValueTree is a handle to shared data:
    // copying it gives a second handle to the same node, and only createCopy() gives an
    // independent snapshot.
    juce::ValueTree state { Ids::WAVE };

    std::vector<std::shared_ptr<TagNode>> searchTags;
    std::shared_ptr<TagNode> lastCreatedTag;
    // Both result sets start empty and stay so until their setters are called.
    std::set<int> resultTagIds;
    std::set<int> resultKeys;

    JUCE_DECLARE_NON_COPYABLE (VexaModel)
};

} // namespace vexa
