#pragma once

#include "database/FileTagStore.h"
#include "database/TagChanges.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "platform/ThreadWithModal.h"
#include "state/TagNode.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace vexa
{

class ModelUpdater;
class TagsModel;

// The tag tables: tags, their alternative names and excludes, user tags and
// their deletion, and the factory-tag reset. What it read or changed reaches
// the tag model through the updater, after the write succeeded. Each
// operation catches and logs its own errors unless noted. Any thread.
class TagStore
{
public:
    TagStore (WriterConnection& connection, FileTagStore& fileTags, ModelUpdater& models, const TagsModel& tagsModel, MainLog& log);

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

    // Start-up: loads the tree from the tables, or on the first run fills the
    // tables from the tag dictionary (errors of that first fill reach the caller).
    void loadTags();
    // Creates the stored live tags in the model; the number created.
    int getAndCreateTags();
    void loadTagNames();
    void loadTagExcludes();

    // Stores the dictionary's tags on the first run, in one transaction;
    // errors reach the caller (each tag's own failure is logged).
    void saveDictionary (const std::vector<TagNode::Ptr>& tags);
    void saveTag (const TagNode& tag);

    // Creates a user tag and, when asked, applies it to the matching files of
    // the library behind a cancellable job, run by runner when given (which
    // may track it), else here. Empty when cancelled or failed. Message thread
    // when applying (the job keeps the message loop running).
    TagNode::Ptr createUserTag (const juce::String& name, TagNode::TagType type, bool applyToExisting,
                                ThreadWithModal::Overlay* modals, const ThreadWithModal::Runner& runner = {});

    // Marks the tag and its names and excludes deleted and drops its rows; a
    // file left without a tag gets its Untagged row.
    void deleteTag (int tagId);
    void deleteTagName (const juce::String& name);
    void setTagParents (const std::vector<TagNode::Ptr>& tags, int parentId);
    std::vector<int> getUserTagIds();
    void eraseDeletedUserTags();
    // Clears the deleted marks; a tag whose parent is gone comes back under
    // the root.
    void restoreDeletedUserTags();
    // Replaces the factory tags with the dictionary's and relinks the file
    // rows by name hash.
    void resetFactoryTags();

    static constexpr int shiftedFileTagIdOffset = 1000000;

private:
    // The live tags, parents first (those read before an error too).
    std::vector<Row> readLiveTags();
    std::vector<IdAndText> readTagNames();
    std::vector<IdAndText> readTagExcludes();
    // False, after a log line, when the name is empty or a live tag has it.
    bool canCreateUserTag (const juce::String& name);
    // Stores a new user tag made in the model and, when applying, its rows on
    // the matched files. The count of files tagged and the changes; none when
    // it failed.
    std::optional<std::pair<int, TagChanges>> storeUserTag (const TagNode& tag, bool applyToExisting, const std::vector<int>& matches);
    TagChanges deleteTagRows (int tagId);
    std::optional<DeletedTags> restoreDeletedTagRows();
    TagChanges replaceFactoryTags (const std::vector<TagNode::Ptr>& dictionaryTags);
    void writeTag (const TagNode& tag);

    WriterConnection& connection;
    FileTagStore& fileTags;
    ModelUpdater& models;
    const TagsModel& tagsModel;
    MainLog& log;
};

} // namespace vexa
