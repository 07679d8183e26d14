#pragma once

#include "state/DictionaryEntry.h"
#include "state/FileIdSet.h"
#include "state/FileTagMap.h"
#include "state/TagKeywords.h"
#include "state/TagNode.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vexa
{

// The process-wide tag tree: dictionary, database and user tags, their names
// and exclusion patterns as keywords, the key tags, typed text words and the
// per-file tag lists. Paths are matched against it by the indexing's TagMatcher. Held through
// juce::SharedResourcePointer<TagsModel>. Any thread: the message thread, the
// start-up thread and library jobs; every call is serialised by its own lock.
class TagsModel
{
public:
    TagsModel();
    ~TagsModel();

    // Builds the factory tree from "tagTree.json" in the data folder, else the
    // built-in dictionary; returns every tag created, in creation order.
    std::vector<TagNode::Ptr> loadTagTree();

    TagNode::Ptr createTag (int id, const juce::String& name, int parentId, int count, TagNode::TagType type, juce::int64 hash);
    TagNode::Ptr createUserTag (const juce::String& name, TagNode::TagType type);
    void addTagName (int id, const juce::String& name);
    void addTagExclude (int id, const juce::String& pattern);
    void registerKeywords();
    void removeTagName (const juce::String& name);
    void removeTag (const TagNode::Ptr& tag);
    void resetTree();
    void clear();

    TagNode::Ptr getTagById (int id) const;
    TagNode::Ptr getTagByHash (juce::int64 hash) const;
    TagNode::Ptr getTagForKeyword (const juce::String& keyword) const;
    TagNode::Ptr getRoot() const { return root; }
    std::vector<TagNode::Ptr> getAllTags() const;
    std::vector<TagNode::Ptr> getSortedTags() const;
    void sortTags();
    bool isLoaded() const;
    int getHighestId() const;

    // Tag queries. A name is taken when it, lower-cased, is a keyword of a
    // tag (alternative names count) of the type, or of any type with anyType.
    bool isTagNameTaken (const juce::String& name, int type) const;
    std::vector<int> getStoreTagIds() const;
    std::vector<int> getGenreLabelStoreTagIds() const;
    static bool areAllStoreTags (const std::vector<TagNode::Ptr>& tags);

    static constexpr int anyType = 0x8000;

    TagNode::Ptr getKeyTag (int keyIndex);
    TagNode::Ptr getOrCreateTextTag (const juce::String& word);

    // The tags each file carries, in the order they were added.
    std::vector<int> getFileTags (int fileId);
    // How many of the files carry each tag, read under one lock.
    std::map<int, int> countFileTags (const FileIdSet& fileIds);
    bool isFileTagMapEmpty() const;
    void appendFileTag (int fileId, int tagId);
    void appendFileTagIfMissing (int fileId, int tagId);
    void removeFileTag (int fileId, int tagId);
    void clearFileTags (int fileId);
    void clearFileTagMap();
    void replaceFileTagMap (FileTagMap&& loaded);
    size_t fileTagMapBytes() const;

    void addFileTag (int fileId, int tagId);
    bool addTagCount (int tagId, int delta);
    void applyTagCountChanges (const std::vector<std::pair<int, int>>& changes);
    void clearCounts (const std::vector<TagNode::Ptr>& tags);
    void sendTreeStructureChanged();

    // Runs the callable with the keyword table, under the model's lock.
    template <typename Callable>
    void readKeywords (Callable&& callable) const
    {
        const juce::ScopedLock sl (lock);
        callable (static_cast<const TagKeywords&> (keywords));
    }

    static constexpr const char* dictionaryFileName = "tagTree.json";
    static constexpr const char* setAsideFileName = "tagTree.unreadable.json";
    static constexpr const char* rootName = "Tags";
    static constexpr const char* genresRootName = "Genres";
    static constexpr const char* labelRootName = "Label";
    static constexpr const char* storeRootName = "Store";

private:
    void readDictionary (const juce::var& object, juce::int64 parentHash);
    void registerTag (const TagNode::Ptr& tag);
    void createKeyTags();
    juce::var loadDictionaryFile (juce::String& source) const;
    static bool hasAncestor (const TagNode::Ptr& tag, const TagNode::Ptr& ancestor);

    std::vector<TagNode::Ptr> allTags;
    std::vector<TagNode::Ptr> textTags;
    std::vector<TagNode::Ptr> keyTags;
    std::map<int, TagNode::Ptr> byId;
    std::map<juce::int64, TagNode::Ptr> byHash;
    FileTagMap fileTags;
    std::vector<TagNode::Ptr> sortedTags;
    juce::SharedResourcePointer<MainLog> log;
    TagNode::Ptr root;
    TagNode::Ptr genresRoot, labelRoot, storeRoot;
    TagKeywords keywords;
    std::vector<DictionaryEntry> dictionaryEntries;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (TagsModel)
};

} // namespace vexa
