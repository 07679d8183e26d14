#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// One "folders" row as the folder queries of LocalDataService return it.
struct FolderRecord
{
    int id = 0;
    juce::File path;
    juce::int64 lastModified = 0; // milliseconds since 1970
    int parentId = 0;             // 0 for a source's root folder
    int fileCount = 0;            // audio files directly in the folder
    bool hasChildFolders = false; // set only by the queries that look
};

} // namespace vexa
