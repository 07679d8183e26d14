#pragma once

#include "state/ValueTreeWrapper.h"

#include <vector>

namespace vexa
{

class LibraryTreeState;

// One folder node of the library folder tree, as the folder views, the
// controller and the location filter handle it. A light value: a copy is a new
// wrapper on the same node, with an empty child list. Message thread only.
class FolderState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        // Folder nodes have the type folderId, the same identifier as their id.
        static inline const juce::Identifier folderId { "folderId" };
        static inline const juce::Identifier folderName { "folderName" };
        static inline const juce::Identifier folderIsParent { "folderIsParent" };
        static inline const juce::Identifier folderFileCount { "folderFileCount" };
        static inline const juce::Identifier folderDepth { "folderDepth" };
        static inline const juce::Identifier folderOpen { "folderOpen" };
    };

    FolderState (LibraryTreeState* owner, juce::ValueTree node, juce::UndoManager* undoManager);

    // A folder of a chain built outside the state tree; the wrapper keeps the
    // chain alive, since a node does not own its parent.
    FolderState (LibraryTreeState* owner, juce::ValueTree node, juce::UndoManager* undoManager, juce::ValueTree chainRoot);
    FolderState (const FolderState& other);
    FolderState& operator= (const FolderState&) = delete;
    ~FolderState() override = default;

    int getFolderId() const;
    juce::String getFolderName() const;
    bool isOpen() const;
    int getDepth() const;

    // One wrapper per child node, made on first request; not rebuilt later.
    std::vector<FolderState> getChildren();

    // This folder's id, then its parent's, up to the source's root folder.
    std::vector<int> getAncestorIds() const;

    // This folder's id, then the ids of every folder below it in the database.
    std::vector<int> getDescendantIdsFromDatabase() const;

    LibraryTreeState* getOwner() const noexcept { return owner; }

private:
    std::vector<FolderState> children;
    LibraryTreeState* owner = nullptr;
    juce::ValueTree detachedChainRoot;
};

} // namespace vexa
