#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// The file side of "Reset Everything.": deletes the data folder with
// everything below it and, when "config/userDbLocation" redirects the
// database, the database and its log files in that folder too (only those:
// the folder is the user's). The database must be closed first. Files that
// cannot be deleted stay and are returned. Any thread.
struct DataFolderReset
{
    static juce::Array<juce::File> deleteEverything();

    static constexpr const char* walSuffix = "-wal";
    static constexpr const char* shmSuffix = "-shm";
};

} // namespace vexa
