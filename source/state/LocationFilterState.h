#pragma once

#include "platform/Subject.h"
#include "state/LibraryState.h"
#include "state/ModelServices.h"
#include "state/ValueTreeWrapper.h"

#include <vector>

namespace vexa
{

// Where a search looks (the LOCATION_FILTER node): one child per library
// source saying whether it takes part, at most one selected store pack and at
// most one selected library folder. Follows the sources that LibraryState
// adds and removes. Message thread only.
class LocationFilterState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier LOCATION_FILTER { "LOCATION_FILTER" };
        static inline const juce::Identifier LOCATION_FILTER_LIBRARY { "LOCATION_FILTER_LIBRARY" };
        static inline const juce::Identifier LOCATION_FILTER_PACK { "LOCATION_FILTER_PACK" };
        static inline const juce::Identifier LOCATION_FILTER_SELECTED_FOLDER { "LOCATION_FILTER_SELECTED_FOLDER" };
        static inline const juce::Identifier sourceId { "sourceId" };
        static inline const juce::Identifier sourceIncluded { "sourceIncluded" };
        static inline const juce::Identifier forceFilter { "forceFilter" };
        static inline const juce::Identifier folderName { "folderName" };
        static inline const juce::Identifier folderId { "folderId" };
        static inline const juce::Identifier folderIsParent { "folderIsParent" };
    };

    LocationFilterState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services);
    ~LocationFilterState() override;

    // Queries. A source without an entry rebuilds every entry and reads as excluded.
    bool isLibraryIncluded (int sourceId);
    std::vector<int> getIncludedSourceIds() const;
    bool isPackFilterActive() const;
    int getSelectedPackSourceId() const;
    bool isFolderFilterActive() const;
    juce::String getSelectedFolderName() const;
    juce::String getSelectedFolderIds() const;
    bool isFolderSelected (int folderId) const;
    bool isParentFolderSelected (int folderId) const;
    // The folder lies below the selected folder (the selected one excluded).
    bool isInsideSelectedFolder (int folderId) const;
    bool isForceFilterActive() const;
    bool isFiltering() const;

    // Changes
    juce::ValueTree getOrCreateLibraryEntry (int sourceId, bool included);
    void setLibraryIncluded (int sourceId, bool included, bool exclusive);
    void resetLibraryEntries();
    void clearLocationFilter();
    void clearForceFilters();
    void setForceFilter (int sourceId);
    void selectPack (int sourceId);
    void clearPackSelection();
    // subtreeIds: the folder first, then every folder below it; parentIds: the
    // folder first, then each folder up to its library's root.
    void selectFolder (const juce::String& folderPath, int sourceId, const std::vector<int>& subtreeIds,
                       const std::vector<int>& parentIds);
    void clearFolderSelection();
    void validate();

    // Brings the entries in line with the library after a change to all sources.
    void syncLibraryEntries();

private:
    void onSourceAction (const SourceActionDetails& details);
    juce::ValueTree findEntry (int sourceId) const;
    juce::ValueTree appendLibraryEntry (int sourceId, bool included);
    bool isSearchable (int sourceId) const;

    LibraryState& libraryState;
    Subscription sourceActionSubscription;
};

} // namespace vexa
