#pragma once

#include "state/FileIdSet.h"
#include "state/FolderRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{

// What the state layer asks of the library database: the folder tree one level
// at a time and the paths of files by id. The database's writer implements it;
// callers' threads are the implementor's to allow.
class LibraryQueries
{
public:
    virtual ~LibraryQueries() = default;

    virtual std::vector<FolderRecord> getChildFolders (int folderId) = 0;               // errors reach the caller
    virtual std::vector<FolderRecord> getFolderParents (const juce::File& folder) = 0;  // root first; errors reach the caller
    virtual std::vector<int> getChildFolderIds (int folderId) = 0;
    virtual juce::Array<juce::File> getFilePathsForIds (const FileIdSet& ids) = 0;
};

} // namespace vexa
