#pragma once

#include "database/TagChanges.h"

#include <vector>

namespace vexa
{

// What deleting library files changed, for the in-memory models to follow:
// the files whose rows went (their favourites went with them) and the changes
// of the tag rows. A plain value.
struct FileRemoval
{
    std::vector<int> removedFileIds;
    TagChanges tags;

    void append (const FileRemoval& other)
    {
        removedFileIds.insert (removedFileIds.end(), other.removedFileIds.begin(), other.removedFileIds.end());
        tags.append (other.tags);
    }
};

} // namespace vexa
