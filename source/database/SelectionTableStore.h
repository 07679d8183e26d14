#pragma once

#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "state/FileIdSet.h"

#include <juce_core/juce_core.h>

namespace vexa
{

class LibraryState;
struct SearchQuery;

// The id tables of large multi-selections: ordinary tables named "temp_" and
// 32 hex digits, so every search connection sees them. Only a program-made
// name that passes the check is ever written into SQL. Any thread.
class SelectionTableStore
{
public:
    // The library register resolves the stored paths; it is only read.
    SelectionTableStore (WriterConnection& connection, const LibraryState& libraryState, MainLog& log);

    // Each write is all or nothing; false (and a log line) when it failed.
    bool removeId (const juce::String& tableName, int fileId);
    bool writeIds (const juce::String& tableName, const FileIdSet& ids);
    bool fillFromQuery (const juce::String& tableName, const SearchQuery& query);

    // The full paths of up to maxPaths of the files, by file name. Errors
    // reach the caller.
    juce::Array<juce::File> getFilePaths (const FileIdSet& ids, int maxPaths);

private:
    WriterConnection& connection;
    const LibraryState& libraryState;
    MainLog& log;
};

} // namespace vexa
