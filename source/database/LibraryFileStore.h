#pragma once

#include "database/FileRemoval.h"
#include "database/FileTagStore.h"
#include "database/FolderStore.h"
#include "database/TagChanges.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "state/TagNode.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vexa
{

class FileSource;
class LibraryState;
class ModelUpdater;
class SampleFile;
class TagsModel;
struct PackContentsItem;

// The library's files (files) with the tag rows they are added with: local
// files, store pack items, their download status and their removal. Paths
// are matched exactly (case-sensitive, no patterns). The models follow each
// write through the updater once it succeeded; the library register and tag
// model are only read here otherwise. Each operation catches and logs its own
// errors unless noted. Any thread.
class LibraryFileStore
{
public:
    LibraryFileStore (WriterConnection& connection, FolderStore& folders, FileTagStore& fileTags, ModelUpdater& models,
                      const TagsModel& tagsModel, const LibraryState& libraryState, MainLog& log);

    // The file's row and its tag rows, all or nothing; a file with no real tag
    // (none, or store tags only) also gets the Untagged row. True only when
    // they were written.
    bool addLocalFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& matchedTags);

    struct ScannedFile
    {
        juce::File file;
        std::vector<TagNode::Ptr> matchedTags;
    };

    // The files of one source in list order, each stored as addLocalFile
    // stores it (the same rows, ids and refusals, a file stored earlier in
    // the list included): whether each was written.
    std::vector<bool> addLocalFiles (const FileSource& source, const std::vector<ScannedFile>& files);
    // A store pack's sample, with the folder that will hold it once
    // downloaded: its new id. Throws std::runtime_error when nothing was added.
    int addPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath);
    // Deletes the file's row with its tag rows (counts follow), settings and
    // favourite; its file properties stay.
    void deleteFileById (int fileId);
    // Removes the folder's row and the files directly in it, all or nothing;
    // the number of files that went. Sub-folder rows stay.
    int removeFolder (int sourceId, const juce::File& folder);

    // The id of the source that holds a file with this absolute path, 0 when none does.
    int findFileByAbsolutePath (const juce::String& path);
    // Throws std::runtime_error when the file has no row; database errors reach the caller.
    int getFileIdByPath (const juce::File& file);
    // The item's folder relative to its source's root ("." for the root itself);
    // empty, after a log line, when its source is not registered.
    juce::String getItemRelativePath (const SampleFile& item);

    int findSourceIdByHash (juce::uint64 hash);
    int countUndownloadedFiles (int sourceId);
    void setFileStatus (int fileId, int status);
    void setSourceFilesDownloaded (int sourceId);
    void setSourceFilesRemote (int sourceId);

    // (file id, absolute file) of every file of a registered source.
    std::vector<std::pair<int, juce::File>> getSourceFiles (int sourceId); // errors reach the caller
    int countAllFiles();                                                     // errors reach the caller
    // File name -> id of the files directly in the folder.
    std::map<juce::String, int> getFilesInSourceFolder (int sourceId, const juce::File& folder);
    // Downloaded files in the folder or below it.
    std::vector<int> getDownloadedFileIdsUnderPath (int sourceId, const juce::File& folder);
    // Without a source, the first source that holds the file. Errors reach the caller.
    bool fileExists (const juce::File& file, const FileSource* source = nullptr);

private:
    // The writes above without the models. A batch is written in one
    // savepoint, the files' rows first and then their tag rows; nothing when
    // the database refused any of it (rolled back, and logged only for a
    // batch of one).
    struct BatchOutcome
    {
        std::vector<bool> stored;
        TagChanges changes;
    };
    std::optional<BatchOutcome> insertLocalFiles (const FileSource& source, const ScannedFile* files, size_t count);
    std::pair<int, TagChanges> insertPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath);
    FileRemoval deleteFileRows (int fileId);
    std::pair<int, FileRemoval> deleteFolderRows (int sourceId, const juce::File& folder);

    WriterConnection& connection;
    FolderStore& folders;
    FileTagStore& fileTags;
    ModelUpdater& models;
    const TagsModel& tagsModel;
    const LibraryState& libraryState;
    MainLog& log;
};

} // namespace vexa
