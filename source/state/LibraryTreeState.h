#pragma once

#include "platform/Subject.h"
#include "state/FolderState.h"
#include "state/ValueTreeWrapper.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace vexa
{

class FileSource;
class LibraryQueries;
class LibraryState;
struct ModelServices;

// The library folder tree of the side panel, kept in the LIBRARY_TREE node so
// the open folders travel with the host project. Folders are read from the
// database one level at a time as they are opened; a change of the library's
// contents or the end of a refresh closes everything back to the roots.
// Message thread only.
class LibraryTreeState : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier LIBRARY_TREE { "LIBRARY_TREE" };
        // Root of a detached chain made from the database; never in the state tree.
        static inline const juce::Identifier LIBRARY_FOLDER { "LIBRARY_FOLDER" };
    };

    LibraryTreeState (juce::ValueTree node, juce::UndoManager* undoManager, const ModelServices& services);
    ~LibraryTreeState() override;

    // Closes every source root and forgets the folders loaded below it.
    void collapseAll();

    // Removes every folder node.
    void reset();

    // The root folder node of the source, appended on first request.
    FolderState getFolderForSource (const FileSource& source);
    FolderState getFolderForSource (const std::shared_ptr<FileSource>& source);

    // Appends the folder's subfolders, in path order. Database errors reach the caller.
    void loadChildren (FolderState& folder);
    void openFolder (FolderState& folder);
    void toggleOpen (FolderState& folder);

    // The loaded node of that folder, or a detached chain built from the
    // database for callers that only need its id and ancestors.
    FolderState findFolderByPath (const juce::String& path);

    // Every folder below the folder in the database, at any depth.
    std::vector<int> getChildFolderIds (int folderId);

private:
    juce::ValueTree makeFolderNode (int id, const juce::String& path, bool isParent, int fileCount) const;

    LibraryQueries& libraryQueries;
    LibraryState& libraryState;
    Subscription sourceActionSubscription;
    Subscription refreshSubscription;
};

} // namespace vexa
