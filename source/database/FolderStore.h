#pragma once

#include "state/FolderRecord.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace vexa
{

class FileSource;
class LibraryState;

// The folders table, and the rows that follow a file or folder moved or
// renamed on disk. Paths are stored as the platform spells them and matched
// exactly, case included: a folder's tree is the folder plus the paths that
// continue it with a separator, found by range comparison, so "_" and "%" in
// folder names are plain characters. The library register is only read.
// Each operation catches and logs its own errors unless noted. Any thread.
class FolderStore
{
public:
    FolderStore (WriterConnection& connection, const LibraryState& libraryState, MainLog& log);

    using FolderMap = std::map<juce::File, int>;

    // Folder rows. A path that is already stored keeps its row and id.
    int addRootFolder (const juce::File& root, int sourceId);
    int addFolder (const juce::File& folder, int sourceId, int parentFolderId, int fileCount);
    // The folder's id, adding it and its missing ancestors first.
    int getOrAddFolder (const juce::File& folder, int sourceId);
    // The folder's row hangs under its parent's, the parent and its missing
    // ancestors added to the source first. Errors reach the caller.
    void attachToParent (const juce::File& folder, int sourceId);
    // Rows for a scanned source's folders (each listed before its contents);
    // the source's folders stored already keep their rows, ids and counts.
    FolderMap addFolders (const FileSource& source, const juce::Array<juce::File>& folders,
                          const std::map<juce::File, int>& fileCounts);
    // Rows for folders that appeared later and have none yet.
    void addUnscannedFolders (const FileSource& source, const juce::Array<juce::File>& folders);
    void addFolderChildCount (const juce::File& folder, int delta);
    void addFolderChildCountById (int folderId, int delta);
    void recountFolderFiles (int sourceId);
    void setFolderModified (const juce::File& folder);
    // Only the folder's own row; errors reach the caller.
    void deleteFolderRow (const juce::File& folder);

    std::vector<FolderRecord> getSourceFolders (int sourceId);                // errors reach the caller
    std::vector<FolderRecord> getChildFolders (int folderId);                 // errors reach the caller
    std::vector<FolderRecord> getFolderParents (const juce::File& folder);    // root first; errors reach the caller
    std::vector<int> getChildFolderIds (int folderId);
    bool hasChildFolders (int folderId);                                      // errors reach the caller
    // The folder at the path first, then the folders below it.
    std::vector<int> getFolderIdsUnderPath (const juce::File& path);
    bool folderExists (const juce::File& path);
    std::optional<juce::File> getFolderPath (int folderId);

    // Files of folders: their rows' ids and how many of them are analysed.
    struct FolderFiles
    {
        std::vector<int> fileIds;
        int analysed = 0;
    };

    // The files of the folders; with a name, the file of that name in the
    // first folder (a folder's own id comes before those below it). An error
    // is logged and counts nothing more.
    FolderFiles filesOf (const std::vector<int>& folderIds, const juce::String* name);

    // What a move took along, and the libraries its files left and joined
    // (the same one for a move inside a library). Empty when nothing moved.
    struct MovedFiles : FolderFiles
    {
        int fromSourceId = 0;
        int toSourceId = 0;
    };

    // A file or folder moved or renamed on disk: its rows follow and keep
    // their ids. Each runs in one transaction; errors, and a folder without a
    // row, reach the caller with nothing changed. The libraries' counts are
    // the caller's to move.
    MovedFiles moveFile (const juce::File& newFile, const juce::File& oldFile);
    MovedFiles moveFolder (const juce::File& newFolder, const juce::File& oldFolder);
    void renameFile (const juce::File& newFile, const juce::File& oldFile);

    static constexpr const char* unknownFolderError = "Folder not found in database for ";

private:
    static constexpr int noFolder = -1;
    int findFolderId (const juce::File& folder);
    // The folder's id when the source holds a row at its path.
    int findSourceFolderId (const juce::File& folder, int sourceId);
    int requireFolderId (const juce::File& folder);
    // Adds the folder's files (all of them, or the one of the name) to what
    // is collected. Errors reach the caller.
    void collectFolderFiles (int folderId, const juce::String* name, FolderFiles& collected);
    int storeFolderRow (const juce::File& folder, int sourceId, std::optional<int> parentFolderId, int fileCount);

    WriterConnection& connection;
    const LibraryState& libraryState;
    MainLog& log;
};

} // namespace vexa
