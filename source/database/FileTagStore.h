#pragma once

#include "database/TagChanges.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "platform/StopToken.h"
#include "state/TagNode.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vexa
{

class AudioLibraryItem;
class FileSource;
class LibraryState;
class ModelUpdater;
class TagsModel;

// The files' tag rows (file_tags) and the tags' use counts that follow them.
// Each write is applied to the models through the updater once it succeeded;
// the tag model is only read here otherwise (tag types, the file-tag map's
// state). Each operation catches and logs its own errors unless noted. Any
// thread.
class FileTagStore
{
public:
    FileTagStore (WriterConnection& connection, ModelUpdater& models, const TagsModel& tagsModel,
                  const LibraryState& libraryState, MainLog& log);

    // Every row into the file-tag map, once per process (nothing when the map
    // is filled already). Errors reach the caller.
    void loadFileTagMap();

    // One tag of one sample: its row and count, in one transaction. A tag the
    // file has already is refused by the table and logged.
    void addTagToFile (const AudioLibraryItem& item, const TagNode::Ptr& tag);
    void insertFileTagRow (const AudioLibraryItem& item, const TagNode& tag);   // errors reach the caller
    // Returns the tag's in-use flag after the change; false on failure.
    bool removeTagFromFile (int fileId, int tagId);
    // Every tag row of the file; errors reading its tags reach the caller.
    void removeAllTagsFromFile (int fileId);
    // Writes newly matched tags of an existing file in one transaction; counts
    // are left to the caller's recount. False when it failed.
    bool retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId);
    // Bulk changes over a selection; both are atomic and their errors reach the
    // caller. Each returns the number of files that gained or lost the tag.
    int addTagToFiles (const std::set<int>& fileIds, int tagId);
    int removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag);

    std::vector<int> getFilesOnlyTaggedWith (int tagId);
    void addUntaggedRow (int fileId);

    // File id to (file name, folder: its relative path, or the source's root
    // when it lies in the root), for matching a new user tag. None on error.
    using CandidateFiles = std::map<int, std::pair<juce::String, juce::String>>;
    std::optional<CandidateFiles> readUserTagCandidates();

    // Use counts.
    void addToUseCount (int tagId, int delta);   // errors reach the caller
    void addTagCounts (const std::map<int, int>& countsByTagId);
    void recountTagUsage();
    // Every model count cleared, then set from the rows over the sources,
    // without undownloaded store samples unless logged in.
    void refreshTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn);
    // The same count in two halves: the read, on a read-only connection of its
    // own (any thread; none when it failed or was stopped half way), and the
    // models' update (the models' thread).
    std::optional<std::vector<std::pair<int, int>>> countTagsInBackground (const std::vector<int>& sourceIds, bool userLoggedIn,
                                                                           const StopToken& stop);
    void applyTagCounts (const std::vector<std::pair<int, int>>& counts);
    // The read itself, on a connection the caller opened (the background
    // count opens one with openScanReader). Errors reach the caller.
    static void countTagsOn (SQLite::Database& db, const std::vector<int>& sourceIds, bool userLoggedIn,
                             std::vector<std::pair<int, int>>& counts);

private:
    // The writes above without the models, for the stores that fold them into
    // their own changes.
    friend class LibraryFileStore;
    friend class TagStore;

    TagChanges readFileTagMapOnce();
    TagChanges readFileTagMap();
    std::optional<TagChanges> insertTagRow (const AudioLibraryItem& item, const TagNode::Ptr& tag);
    std::optional<TagChanges> deleteTagRow (int fileId, int tagId);
    TagChanges deleteAllTagRows (int fileId);
    std::pair<int, TagChanges> insertTagRows (const std::set<int>& fileIds, int tagId);
    TagChanges deleteTagRows (const std::set<int>& fileIds, const TagNode::Ptr& tag);
    TagChanges insertUntaggedRow (int fileId);
    TagChanges writeTagCounts (const std::map<int, int>& countsByTagId);
    // (tag id, files) in tag order; none after an error.
    std::vector<std::pair<int, int>> readTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn);
    // Recounts the Untagged rows; the model's Untagged count follows.
    TagChanges refreshUntaggedCount();

    WriterConnection& connection;
    ModelUpdater& models;
    const TagsModel& tagsModel;
    const LibraryState& libraryState;
    MainLog& log;
};

} // namespace vexa
