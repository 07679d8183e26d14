/*
 * Keeps the loaded part of the folder hierarchy in the state node and fills it lazily.
 * getFolderForSource supplies a root node, openFolder and toggleOpen query the next level when a
 * folder has no child nodes, and collapseAll drops those levels so that the next opening reads
 * them afresh. Two library subscriptions trigger that collapse. findFolderByPath looks through the
 * loaded nodes first and otherwise builds a chain outside the tree, so a lookup opens nothing.
 */
#include "state/LibraryTreeState.h"

#include "state/FileSource.h"
#include "state/LibraryQueries.h"
#include "state/ModelServices.h"
#include "state/LibraryState.h"
#include "state/SourceActionDetails.h"

#include <stdexcept>

namespace vexa
{

LibraryTreeState::LibraryTreeState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services)
    : ValueTreeWrapper (std::move (node), undoManagerToUse),
      libraryQueries (services.libraryQueries),
      libraryState (services.library)
{
    sourceActionSubscription = libraryState.getSourceActionObservable().subscribe ([this] (const SourceActionDetails& details)
    {
        if (details.action == SourceActionDetails::ContentsChanged)
            collapseAll();
    });

    refreshSubscription = libraryState.getRefreshObservable().subscribe ([this] (bool refreshing)
    {
        if (! refreshing)
            collapseAll();
    });
}

LibraryTreeState::~LibraryTreeState()
{
    // Both callbacks capture this, so they are ended before the object goes away.
    sourceActionSubscription.unsubscribe();
    refreshSubscription.unsubscribe();
}

void LibraryTreeState::collapseAll()
{
    for (auto child : state)
    {
        if (! child.hasType (FolderState::Ids::folderId))
            continue;

        // child is a handle to the shared node, so this edits the tree itself. The root node
        // stays; its flag is cleared and every level below it goes.
        child.setProperty (FolderState::Ids::folderOpen, false, undoManager);
        child.removeAllChildren (undoManager);
    }
}

void LibraryTreeState::reset()
{
    state.removeAllChildren (undoManager);
}

FolderState LibraryTreeState::getFolderForSource (const std::shared_ptr<FileSource>& source)
{
    jassert (source != nullptr);
    return getFolderForSource (*source);
}

FolderState LibraryTreeState::getFolderForSource (const FileSource& source)
{
    const int rootId = source.getRootFolderId();

    for (const auto& child : state)
        if ((int) child.getProperty (FolderState::Ids::folderId) == rootId)
            return { this, child, undoManager };

    auto node = makeFolderNode (rootId, source.getRoot().getFullPathName(), true, 0);
    // The 0 passed above is only a filler: without the property, a root's file count reads as
    // absent and not as an empty folder.
    node.removeProperty (FolderState::Ids::folderFileCount, nullptr);
    node.setProperty (FolderState::Ids::folderDepth, 0, nullptr);
    state.appendChild (node, undoManager);
    return { this, node, undoManager };
}

void LibraryTreeState::loadChildren (FolderState& folder)
{
    // A root at 0 gives its subfolders 1 and theirs 2. Loaded children are not checked for here,
    // so a second call would append duplicates; openFolder and toggleOpen call this only for a
    // childless node.
    const int depth = folder.getDepth() + 1;

    for (const auto& record : libraryQueries.getChildFolders (folder.getFolderId()))
    {
        auto node = makeFolderNode (record.id, record.path.getFullPathName(), record.hasChildFolders, record.fileCount);
        node.setProperty (FolderState::Ids::folderDepth, depth, nullptr);
        folder.getState().appendChild (node, undoManager);
    }
}

void LibraryTreeState::openFolder (FolderState& folder)
{
    folder.getState().setProperty (FolderState::Ids::folderOpen, true, undoManager);

    if (folder.getState().getNumChildren() == 0)
        loadChildren (folder);
}

void LibraryTreeState::toggleOpen (FolderState& folder)
{
    // Closing keeps the child nodes, so reopening needs no query. A folder without subfolders is
    // queried at each opening.
    const bool opening = ! folder.isOpen();
    folder.getState().setProperty (FolderState::Ids::folderOpen, opening, undoManager);

    if (opening && folder.getState().getNumChildren() == 0)
        loadChildren (folder);
}

FolderState LibraryTreeState::findFolderByPath (const juce::String& path)
{
    const juce::File target (path);
    auto current = state;

    while (current.isValid())
    {
        juce::ValueTree next;

        for (const auto& child : current)
        {
            const auto name = child.getProperty (FolderState::Ids::folderName).toString();

            if (name == path)
                return { this, child, undoManager };

            // For /a/b/c, the loaded node /a leads to its child /a/b, whose children are then
            // compared with the full path. If no child is an ancestor, next stays invalid and the
            // loop ends.
            if (name.isNotEmpty() && target.isAChildOf (juce::File (name)))
            {
                next = child;
                break;
            }
        }

        current = next;
    }

    // Not loaded: a detached chain of the folder and its ancestors.
    juce::ValueTree chainRoot (Ids::LIBRARY_FOLDER);
    auto last = chainRoot;

    for (const auto& record : libraryQueries.getFolderParents (target))
    {
        auto node = makeFolderNode (record.id, record.path.getFullPathName(), record.hasChildFolders, record.fileCount);
        // Each record nests in the one before, so last ends at the final record, or at chainRoot
        // when there are none.
        last.appendChild (node, nullptr);
        last = node;
    }

    // chainRoot is handed over too, because a juce::ValueTree child does not own its parent.
    return { this, last, undoManager, chainRoot };
}

std::vector<int> LibraryTreeState::getChildFolderIds (int folderId)
{
    return libraryQueries.getChildFolderIds (folderId);
}

juce::ValueTree LibraryTreeState::makeFolderNode (int id, const juce::String& path, bool isParent, int fileCount) const
{
    juce::ValueTree node (FolderState::Ids::folderId);
    node.setProperty (FolderState::Ids::folderId, id, nullptr);
    node.setProperty (FolderState::Ids::folderName, path, nullptr);
    node.setProperty (FolderState::Ids::folderIsParent, isParent, nullptr);
    node.setProperty (FolderState::Ids::folderFileCount, fileCount, nullptr);
    return node;
}

} // namespace vexa
