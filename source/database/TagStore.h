#pragma once

#include "database/FileTagStore.h"
#include "database/TagChanges.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "state/TagNode.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace vexa
{

class TagsModel;

// The tag tables: tags, their alternative names and excludes, user tags and
// their deletion, and the factory-tag reset. Returns what the tag model must
// follow (rows read, TagChanges); the model is only read here. Each operation
// catches and logs its own errors unless noted. Any thread.
class TagStore
{
public:
    TagStore (WriterConnection& connection, FileTagStore& fileTags, const TagsModel& tagsModel, MainLog& log);

    // One stored tag.
    struct Row
    {
        int id = 0;
        juce::String name;
        int parentId = 0;
        int count = 0;
        TagNode::TagType type = TagNode::standardTag;
        juce::int64 hash = 0;
    };

    using IdAndText = std::pair<int, juce::String>;

    // User tags marked deleted, with their names and excludes.
    struct DeletedTags
    {
        std::vector<Row> tags;
        std::vector<IdAndText> names, excludes;
    };

    // The live tags, parents first (those read before an error too).
    std::vector<Row> readLiveTags();
    std::vector<IdAndText> readTagNames();
    std::vector<IdAndText> readTagExcludes();

    // Stores the dictionary's tags on the first run, in one transaction;
    // errors reach the caller (each tag's own failure is logged).
    void saveDictionary (const std::vector<TagNode::Ptr>& tags);
    void saveTag (const TagNode& tag);

    // False, after a log line, when the name is empty or a live tag has it.
    bool canCreateUserTag (const juce::String& name);
    // Stores a new user tag made in the model and, when applying, its rows on
    // the matched files. The count of files tagged and the changes; none when
    // it failed.
    std::optional<std::pair<int, TagChanges>> storeUserTag (const TagNode& tag, bool applyToExisting, const std::vector<int>& matches);

    // Marks the tag and its names and excludes deleted and drops its rows; a
    // file left without a tag gets its Untagged row.
    TagChanges deleteTag (int tagId);
    void deleteTagName (const juce::String& name);
    void setTagParents (const std::vector<TagNode::Ptr>& tags, int parentId);
    std::vector<int> getUserTagIds();
    void eraseDeletedUserTags();
    // Clears the deleted marks; a tag whose parent is gone comes back under
    // the root. None when it failed.
    std::optional<DeletedTags> restoreDeletedUserTags();
    // Replaces the factory tags with the dictionary's and relinks the file
    // rows by name hash.
    TagChanges resetFactoryTags (const std::vector<TagNode::Ptr>& dictionaryTags);

    static constexpr int shiftedFileTagIdOffset = 1000000;

private:
    void writeTag (const TagNode& tag);

    WriterConnection& connection;
    FileTagStore& fileTags;
    const TagsModel& tagsModel;
    MainLog& log;
};

} // namespace vexa
