#pragma once

#include "database/FolderStore.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "state/FileSourceInfo.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace vexa
{

class FileSource;
class ModelUpdater;

// The library sources table (filesources), the products owned per account
// that come with store packs, and the removal of a whole source. The library
// register follows the rows read and the statuses written, through the model
// updater. Each operation catches and logs its own errors unless noted. Any thread.
class SourceStore
{
public:
    SourceStore (WriterConnection& connection, FolderStore& folders, ModelUpdater& models, MainLog& log);

    // One stored source, as the library register takes it.
    struct Row
    {
        int id = 0;
        juce::File root;
        int rootFolderId = 0;
        juce::String name;
        FileSourceInfo info;
    };

    // Stores a source for the root and returns its id. A root that is already
    // stored keeps its row and id (its files and folders stay linked); the row
    // takes the new values. Errors reach the caller.
    int createFileSource (const juce::File& root, const juce::String& name, int fileCount, int taggedCount,
                          std::int64_t productId, const juce::String& userId);
    // createFileSource, then the root folder row: returns (source id, root folder id).
    std::pair<int, int> createSourceWithRoot (const juce::File& root, const juce::String& name, int fileCount = 0,
                                              int taggedCount = 0, std::int64_t productId = 0, const juce::String& userId = {});
    // Registers every stored source in the library register, in id order. A
    // source whose root folder row is missing gets it back.
    void getAllFileSources();

    // The register follows once the row is written.
    void setSourceStatus (int sourceId, int status);
    void clearSourceKeepMissing (const FileSource& source);
    void setSourceName (int sourceId, const juce::String& name);
    // The one writer of a source's file and tagged counts: both in one
    // statement, then the register's source. Errors reach the caller, with
    // nothing changed.
    void storeFileCounts (int sourceId, int fileCount, int taggedCount);
    // The source's counts moved by the deltas, kept within 0 <= tagged <= files.
    void changeFileCounts (const FileSource& source, int fileDelta, int taggedDelta);
    void setSourceProductId (int sourceId, std::int64_t productId);
    // Re-points a source and the folders below its old base, in one transaction.
    void setSourceBasePath (int sourceId, const juce::String& oldBasePath, const juce::String& newBasePath);
    void removeSourceRow (int sourceId);

    // Library replacement: move an old source's folders, files and tag rows
    // under a new source. The prefix is the old root relative to the new one,
    // followed by a separator.
    void moveFoldersToSource (int oldSourceId, int newSourceId);
    void rebaseSourceFilePaths (const juce::String& prefix, int oldSourceId, int newSourceId);
    void rebaseSourceFileTagPaths (const juce::String& prefix, int oldSourceId, int newSourceId);

    // Deletes a source with its files, tag rows, analysis rows and folders,
    // then the favourites whose file is gone; recountTags recounts every tag's
    // use. Atomic, inside the caller's transaction too.
    void removeSource (int sourceId, bool recountTags);

private:
    std::vector<Row> readAllFileSources();
    // True when stored.
    bool writeSourceStatus (int sourceId, int status);
    void rebasePathColumn (const char* table, const char* column, const juce::String& prefix, int oldSourceId, int newSourceId);

    WriterConnection& connection;
    FolderStore& folders;
    ModelUpdater& models;
    MainLog& log;
};

} // namespace vexa
