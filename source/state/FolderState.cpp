/*
 * Wraps a folder node and answers questions about its place in the tree. Names, depth and
 * ancestors are read from the node and its parents, while descendants are asked of the owner.
 * Child wrappers are built lazily and inherit the owner and undo manager.
 */
#include "state/FolderState.h"

#include "state/LibraryTreeState.h"

namespace vexa
{

FolderState::FolderState (LibraryTreeState* ownerToUse, juce::ValueTree node, juce::UndoManager* undoManagerToUse)
    : ValueTreeWrapper (std::move (node), undoManagerToUse),
      owner (ownerToUse)
{
}

FolderState::FolderState (LibraryTreeState* ownerToUse, juce::ValueTree node, juce::UndoManager* undoManagerToUse,
                          juce::ValueTree chainRoot)
    : FolderState (ownerToUse, std::move (node), undoManagerToUse)
{
    detachedChainRoot = std::move (chainRoot);
}

// The child list is left out, so the copy builds its own on request; the chain root is shared to
// keep the parents alive for it too.
FolderState::FolderState (const FolderState& other)
    : ValueTreeWrapper (other.state, other.undoManager),
      owner (other.owner),
      detachedChainRoot (other.detachedChainRoot)
{
}

int FolderState::getFolderId() const { return state.getProperty (Ids::folderId); }
juce::String FolderState::getFolderName() const { return state.getProperty (Ids::folderName).toString(); }
bool FolderState::isOpen() const { return state.getProperty (Ids::folderOpen); }
int FolderState::getDepth() const { return state.getProperty (Ids::folderDepth); }

std::vector<FolderState> FolderState::getChildren()
{
    if (children.empty())
        for (const auto& child : state)
            children.emplace_back (owner, child, undoManager);

    // Returns copies, whose own child lists start empty.
    return children;
}

std::vector<int> FolderState::getAncestorIds() const
{
    std::vector<int> ids { getFolderId() };

    // Stops at the first parent that is not a folder node, so the container above the root folder
    // adds no id.
    for (auto parent = state.getParent(); parent.isValid() && parent.hasType (Ids::folderId); parent = parent.getParent())
        ids.push_back (parent.getProperty (Ids::folderId));

    return ids;
}

std::vector<int> FolderState::getDescendantIdsFromDatabase() const
{
    std::vector<int> ids { getFolderId() };

    // Without an owner the result is this folder's id alone.
    if (owner != nullptr)
        for (auto id : owner->getChildFolderIds (getFolderId()))
            ids.push_back (id);

    return ids;
}

} // namespace vexa
