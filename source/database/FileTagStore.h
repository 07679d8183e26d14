#pragma once

#include "database/TagChanges.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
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
class TagsModel;

// The files' tag rows (file_tags) and the tags' use counts that follow them.
// Returns what it changed as TagChanges; the tag model is only read here (tag
// types, the file-tag map's state). Each operation catches and logs its own
// errors unless noted. Any thread.
class FileTagStore
{
public:
    FileTagStore (WriterConnection& connection, const TagsModel& tagsModel, const LibraryState& libraryState, MainLog& log);

    // Every row as file-tag map entries, once per process (nothing when the
    // map is filled already). Errors reach the caller.
    TagChanges loadFileTagMap();
    // The same without the check, after clearing the map. Errors reach the caller.
    TagChanges readFileTagMap();

    // One tag of one sample: its row and count, in one transaction. None when
    // it failed (a tag the file has already is refused by the table).
    std::optional<TagChanges> addTagToFile (const AudioLibraryItem& item, const TagNode::Ptr& tag);
    void insertFileTagRow (const AudioLibraryItem& item, const TagNode& tag);   // errors reach the caller
    // None when it failed.
    std::optional<TagChanges> removeTagFromFile (int fileId, int tagId);
    // Every tag row of the file; reading its tags' ids may throw.
    TagChanges removeAllTagsFromFile (int fileId);
    // Writes newly matched tags of an existing file in one transaction; counts
    // are left to the caller's recount. False when it failed.
    bool retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId);
    // Bulk changes over a selection; both are atomic and their errors reach the caller.
    std::pair<int, TagChanges> addTagToFiles (const std::set<int>& fileIds, int tagId);
    TagChanges removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag);

    std::vector<int> getFilesOnlyTaggedWith (int tagId);
    TagChanges addUntaggedRow (int fileId);

    // File id to (file name, folder: its relative path, or the source's root
    // when it lies in the root), for matching a new user tag. None on error.
    using CandidateFiles = std::map<int, std::pair<juce::String, juce::String>>;
    std::optional<CandidateFiles> readUserTagCandidates();

    // Use counts.
    void addToUseCount (int tagId, int delta);   // errors reach the caller
    TagChanges addTagCounts (const std::map<int, int>& countsByTagId);
    void recountTagUsage();
    // (tag id, files) over the sources, without undownloaded store samples
    // unless logged in; the rows read before an error too.
    std::vector<std::pair<int, int>> readTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn);
    // Recounts the Untagged rows; the model's Untagged count follows.
    TagChanges refreshUntaggedCount();

private:
    WriterConnection& connection;
    const TagsModel& tagsModel;
    const LibraryState& libraryState;
    MainLog& log;
};

} // namespace vexa
