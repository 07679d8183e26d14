/*
 * Keeps the tag tree, the indexes into it and the tag ids of each file. loadTagTree() reads JSON,
 * readDictionary() flattens it into entries and keywords, and the entries then become nodes that
 * registerTag() files by id, by hash and in two lists. Tags from createTag() and createUserTag()
 * go through the same registration, and a word is resolved from keyword to hash to node. Key tags
 * and text tags stay outside those indexes. One re-entrant lock guards this state, so a method
 * holding it can call another that takes it again.
 */
#include "state/TagsModel.h"

#include "state/StringHash.h"
#include "state/DataFolder.h"

#include "platform/OwnFile.h"

#include "VexaBinaryData.h"

#include <algorithm>

namespace vexa
{

namespace
{
    constexpr const char* namesMember = "names";
    constexpr const char* excludesMember = "excludes";

    // Gives an empty list when the value is missing or isn't an array, so a bare string counts as
    // no texts. Numbers become text, while booleans, nulls and objects are skipped: ["808", 909,
    // true] gives "808" and "909".
    juce::StringArray textsOf (const juce::var& value)
    {
        juce::StringArray texts;

        if (auto* array = value.getArray())
            for (auto& element : *array)
                if (element.isString() || element.isInt() || element.isInt64() || element.isDouble())
                    texts.add (element.toString());

        return texts;
    }

    // Compares node addresses, since two tags may share an id or a hash and just the given one
    // must go. The others keep their order, so a sorted list stays sorted.
    template <typename Container>
    void removeAll (Container& container, const TagNode* tag)
    {
        container.erase (std::remove_if (container.begin(), container.end(),
                                         [tag] (const TagNode::Ptr& t) { return t.get() == tag; }),
                         container.end());
    }
}

TagsModel::TagsModel()
    : root (std::make_shared<TagNode> (rootName, TagNode::notStoredId, nullptr))
{
    // Entered by hand instead of through registerTag(), so the root can be found as a parent by
    // its id but isn't listed in allTags or sortedTags.
    byId[TagNode::notStoredId] = root;
    createKeyTags();
}

TagsModel::~TagsModel()
{
    clear();
}

// Key tags bypass registerTag(): the id they share already belongs to the root in byId.
// getKeyTag() finds them by key number instead.
void TagsModel::createKeyTags()
{
    for (int key = 0; key < TagKeywords::numKeyNames; ++key)
    {
        auto tag = std::make_shared<TagNode> (TagKeywords::getKeyName (key), TagNode::notStoredId, nullptr, TagNode::keyTag);
        tag->setKey (key);
        keyTags.push_back (std::move (tag));
    }
}

// Sets source to the place the tree came from. A missing folder or file is a normal case and isn't
// logged; a file that can't be read, can't be parsed or holds no members is set aside and logged.
juce::var TagsModel::loadDictionaryFile (juce::String& source) const
{
    const auto dataFolder = getDataFolder();

    if (dataFolder != juce::File())
    {
        const auto file = dataFolder.getChildFile (dictionaryFileName);
        juce::String text;
        const auto read = OwnFile::readText (file, text, OwnFile::Format::json);

        if (read != OwnFile::Result::missing)
        {
            juce::var dictionary;
            // A failed read is turned into a failed parse result, so both kinds of failure share
            // the handling below.
            const auto parsed = read == OwnFile::Result::ok ? juce::JSON::parse (text, dictionary)
                                                            : juce::Result::fail ("it " + OwnFile::describe (read));
            auto* object = dictionary.getDynamicObject();

            // Valid JSON isn't enough: an array has no dynamic object and {} has no properties, so
            // both are turned down although the parse succeeded.
            if (parsed.wasOk() && object != nullptr && ! object->getProperties().isEmpty())
            {
                source = file.getFullPathName();
                return dictionary;
            }

            // A tree that can't be read would leave only "Untagged", and that
            // would be stored: set it aside and keep the built-in dictionary.
            const auto why = parsed.failed() ? parsed.getErrorMessage() : juce::String ("it holds no tag tree");
            // Only the last extension is cut off, so the base name passed on is
            // "tagTree.unreadable".
            const auto aside = OwnFile::setAside (file, juce::File (setAsideFileName).getFileNameWithoutExtension());
            log->log ("TagsModel:: Couldn't read tag dictionary " + file.getFullPathName() + ": " + why
                      + (aside != juce::File() ? ". Set aside as " + aside.getFileName() : ". It could not be set aside")
                      + "; using the built-in dictionary");
        }
    }

    source = "built-in dictionary";
    juce::var dictionary;
    juce::JSON::parse (juce::String::fromUTF8 (VexaBinaryData::tagTree_json, VexaBinaryData::tagTree_jsonSize), dictionary);
    return dictionary;
}

// Expects the state left by the constructor or resetTree(): the root in byId and no other tags. It
// works in two passes, first the flat entry list, then the nodes.
std::vector<TagNode::Ptr> TagsModel::loadTagTree()
{
    const juce::ScopedLock sl (lock);
    log->log ("TagsModel:: Load Tag Tree");

    juce::String source;
    const auto dictionary = loadDictionaryFile (source);

    // Entries kept from an earlier load would be turned into tags a second time.
    dictionaryEntries.clear();

    readDictionary (dictionary, 0);

    // Registered ahead of the dictionary, because the ids below are taken from the size of byId,
    // which must already count this tag.
    auto untagged = std::make_shared<TagNode> (TagNode::untaggedName, TagNode::untaggedId, root, TagNode::standardTag);
    root->addChild (untagged);
    registerTag (untagged);

    for (auto& entry : dictionaryEntries)
    {
        TagNode::Ptr parent;

        // Hash 0 marks a top-level entry. Any other parent was registered earlier in this loop, as
        // entries are stored parent first. If the hash isn't found, the tag is still registered
        // but hangs under no node.
        if (entry.parentHash == 0)
            parent = root;
        else if (auto found = byHash.find (entry.parentHash); found != byHash.end())
            parent = found->second;

        // The type comes from the ancestors: with Genres > House > Deep House, the two lower tags
        // both become genre tags. This needs each special root to be met before its descendants.
        // If several match, the last check wins.
        auto type = TagNode::standardTag;

        if (genresRoot != nullptr && hasAncestor (parent, genresRoot)) type = TagNode::genreTag;
        if (labelRoot != nullptr && hasAncestor (parent, labelRoot))   type = TagNode::labelTag;
        if (storeRoot != nullptr && hasAncestor (parent, storeRoot))   type = TagNode::storeTag;

        // Each new id adds one entry to the map, so the ids run on: with two entries present the
        // next tag gets 2, the one after it 3.
        const auto id = (int) byId.size();
        auto tag = std::make_shared<TagNode> (entry.name, id, parent, type);
        tag->setNames (entry.names);
        tag->setExcludes (entry.excludes);

        // A special root isn't its own ancestor, so the checks above leave it a standard tag and
        // its type is set here. The name must match exactly, at whatever depth it appears.
        if (entry.name == genresRootName)
        {
            genresRoot = tag;
            tag->setType (TagNode::genreTag);
        }
        else if (entry.name == labelRootName)
        {
            labelRoot = tag;
            tag->setType (TagNode::labelTag);
        }
        else if (entry.name == storeRootName)
        {
            storeRoot = tag;
            tag->setType (TagNode::storeTag);
        }

        if (parent != nullptr)
            parent->addChild (tag);

        registerTag (tag);
    }

    sortTags();
    log->log ("TagsModel:: Created " + juce::String ((int) allTags.size()) + " tags");
    sendTreeStructureChanged();
    return allTags;
}

// Walks the tree depth first and stores an entry before going into its members, which gives
// loadTagTree() parents ahead of children. For {"Genres": {"names": ["Style"], "House": {}}} it
// stores Genres with parent hash 0, then House with the hash of Genres; "genres" and "style" both
// lead to Genres.
void TagsModel::readDictionary (const juce::var& object, juce::int64 parentHash)
{
    auto* dynamicObject = object.getDynamicObject();

    if (dynamicObject == nullptr)
        return;

    for (auto& member : dynamicObject->getProperties())
    {
        const auto key = member.name.toString();

        // These two members describe the enclosing tag, so no tag in the dictionary can have
        // either name.
        if (key == namesMember || key == excludesMember)
            continue;

        // The hash is taken from the key as spelled, the keyword from its lower-case form.
        const auto keyword = key.toLowerCase();
        const auto hash = stringHash (key);
        keywords.addKeyword (keyword, hash);

        DictionaryEntry entry;
        entry.name = key;
        entry.hash = hash;
        entry.parentHash = parentHash;

        // A member whose value isn't an object still becomes a tag, just without names, excludes
        // or children.
        if (member.value.getDynamicObject() != nullptr)
        {
            for (auto& name : textsOf (member.value.getProperty (namesMember, {})))
            {
                const auto lowerName = name.toLowerCase();

                // The tag's own name is already a keyword, but it stays in the names list if the
                // dictionary repeats it there.
                if (lowerName != keyword)
                    keywords.addKeyword (lowerName, hash);

                entry.names.add (lowerName);
            }

            entry.excludes = textsOf (member.value.getProperty (excludesMember, {}));
        }

        keywords.addExcludes (hash, entry.excludes);
        dictionaryEntries.push_back (entry);

        if (member.value.getDynamicObject() != nullptr)
            readDictionary (member.value, hash);
    }
}

// Counts the tag as its own ancestor, so a direct child of a special root matches when its parent
// is passed in. A null tag gives false.
bool TagsModel::hasAncestor (const TagNode::Ptr& tag, const TagNode::Ptr& ancestor)
{
    for (auto t = tag; t != nullptr; t = t->getParent())
        if (t == ancestor)
            return true;

    return false;
}

// emplace keeps the first tag stored under an id or hash. A later one with the same key still
// joins both lists, but lookups return the first.
void TagsModel::registerTag (const TagNode::Ptr& tag)
{
    byId.emplace (tag->getId(), tag);
    byHash.emplace (tag->getHash(), tag);
    allTags.push_back (tag);
    sortedTags.push_back (tag);
}

// Needs the parent to exist already, so callers must create parents first. It adds no keywords and
// doesn't sort: registerKeywords() and sortTags() do that once a batch of tags is complete.
TagNode::Ptr TagsModel::createTag (int id, const juce::String& name, int parentId, int count,
                                   TagNode::TagType type, juce::int64 hash)
{
    const juce::ScopedLock sl (lock);
    const auto parent = byId.find (parentId);

    if (parent == byId.end())
    {
        log->log ("TagsModel:: Parent not found in tag map for ID " + juce::String (parentId));
        return {};
    }

    auto tag = std::make_shared<TagNode> (name, id, parent->second, count, type, hash);
    tag->setUserTag (id >= TagNode::firstUserTagId);
    parent->second->addChild (tag);
    registerTag (tag);
    return tag;
}

TagNode::Ptr TagsModel::createUserTag (const juce::String& name, TagNode::TagType type)
{
    const juce::ScopedLock sl (lock);
    // The id lies above both the highest one in use and the start of the user range, so the first
    // user tag gets firstUserTagId + 1. createTag() later recognises such a tag by its id alone.
    const auto id = juce::jmax (getHighestId(), TagNode::firstUserTagId) + 1;

    auto tag = std::make_shared<TagNode> (name, id, root, type);
    tag->setUserTag (true);

    const auto lowerName = name.toLowerCase();
    tag->addName (lowerName);
    keywords.addKeyword (lowerName, tag->getHash());
    keywords.addExcludes (tag->getHash(), {});

    root->addChild (tag);
    registerTag (tag);
    sortTags();
    return tag;
}

void TagsModel::addTagName (int id, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    const auto found = byId.find (id);

    if (found == byId.end())
    {
        log->log ("TagsModel:: Couldn't find tag in tag map (add name). DB Tags need fixing / restoring");
        return;
    }

    found->second->addName (name);
    keywords.addKeyword (name, found->second->getHash());
}

// Stores the pattern on the node only; registerKeywords() hands it to the keyword table.
void TagsModel::addTagExclude (int id, const juce::String& pattern)
{
    const juce::ScopedLock sl (lock);
    const auto found = byId.find (id);

    if (found == byId.end())
    {
        log->log ("TagsModel:: Couldn't find tag in tag map (add exclude). DB Tags need fixing / restoring");
        return;
    }

    found->second->addExclude (pattern);
}

void TagsModel::registerKeywords()
{
    const juce::ScopedLock sl (lock);

    for (auto& tag : allTags)
    {
        const auto names = tag->getNames();

        // A tag without names is passed over entirely, its excludes included.
        if (names.isEmpty())
            continue;

        for (auto& name : names)
            keywords.addKeyword (name, tag->getHash());

        keywords.addExcludes (tag->getHash(), tag->getExcludes());
    }
}

void TagsModel::removeTagName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    // Looked up before the keyword is removed, since the keyword is what leads to the tag.
    const auto hash = keywords.getTagHash (name);

    if (hash == 0)
        return;

    if (auto tag = getTagByHash (hash))
        tag->removeName (name);

    keywords.removeKeyword (name);
}

// Takes the tag out of the indexes, the keyword table, the tree and the file lists. Its children
// survive and move up one level.
void TagsModel::removeTag (const TagNode::Ptr& tag)
{
    if (tag == nullptr)
        return;

    const juce::ScopedLock sl (lock);

    // The entry may belong to another tag with the same id, so it is erased only if it holds this
    // very node. The hash map is treated alike.
    if (auto found = byId.find (tag->getId()); found != byId.end() && found->second == tag)
        byId.erase (found);

    if (auto found = byHash.find (tag->getHash()); found != byHash.end() && found->second == tag)
        byHash.erase (found);

    removeAll (allTags, tag.get());
    removeAll (sortedTags, tag.get());

    // Only keywords that lead to this tag: a user tag named like another tag's
    // keyword must not take that keyword away from it.
    auto unregister = [this, &tag] (const juce::String& keyword)
    {
        if (keywords.getTagHash (keyword) == tag->getHash())
            keywords.removeKeyword (keyword);
    };

    for (auto& name : tag->getNames())
        unregister (name);

    unregister (tag->getName());

    // Removing House from Genres > House > Deep House puts Deep House directly under Genres. The
    // children keep their types.
    const auto parent = tag->getParent();

    for (auto& child : tag->getChildren())
    {
        child->setParent (parent);

        if (parent != nullptr)
            parent->addChild (child);
    }

    tag->clearChildren();
    tag->removeFromParent();

    // File lists hold tag ids, not nodes, so the id has to be taken out of them separately.
    fileTags.removeTagEverywhere (tag->getId());
}

// Puts back what clear() drops but later calls rely on: the root's entry in byId, needed for
// parent lookups and for numbering, and the key tags.
void TagsModel::resetTree()
{
    const juce::ScopedLock sl (lock);
    clear();
    byId[TagNode::notStoredId] = root;
    createKeyTags();
}

// The root node itself is kept, so pointers from getRoot() stay valid. The file tag lists aren't
// touched; clearFileTagMap() empties those.
void TagsModel::clear()
{
    const juce::ScopedLock sl (lock);

    // Parents and children point at each other; break every cycle.
    for (auto& tag : allTags)
    {
        tag->setParent (nullptr);
        tag->clearChildren();
    }

    root->clearChildren();
    allTags.clear();
    textTags.clear();
    keyTags.clear();
    byId.clear();
    byHash.clear();
    sortedTags.clear();
    genresRoot = labelRoot = storeRoot = nullptr;
    keywords.clearKeywords();
    dictionaryEntries.clear();
}

TagNode::Ptr TagsModel::getTagById (int id) const
{
    const juce::ScopedLock sl (lock);
    const auto found = byId.find (id);
    return found != byId.end() ? found->second : nullptr;
}

TagNode::Ptr TagsModel::getTagByHash (juce::int64 hash) const
{
    const juce::ScopedLock sl (lock);
    const auto found = byHash.find (hash);
    return found != byHash.end() ? found->second : nullptr;
}

TagNode::Ptr TagsModel::getTagForKeyword (const juce::String& keyword) const
{
    const juce::ScopedLock sl (lock);
    return getTagByHash (keywords.getTagHash (keyword));
}

// Returns a copy of the list, which the caller can walk without the lock. The nodes in it are
// still shared with the model.
std::vector<TagNode::Ptr> TagsModel::getAllTags() const
{
    const juce::ScopedLock sl (lock);
    return allTags;
}

std::vector<TagNode::Ptr> TagsModel::getSortedTags() const
{
    const juce::ScopedLock sl (lock);
    return sortedTags;
}

// Compares lower-cased names character by character, so "Kick 10" comes before "kick 2". Names
// that differ only in case keep their earlier order.
void TagsModel::sortTags()
{
    const juce::ScopedLock sl (lock);
    std::stable_sort (sortedTags.begin(), sortedTags.end(), [] (const TagNode::Ptr& a, const TagNode::Ptr& b)
    {
        return a->getName().toLowerCase().compare (b->getName().toLowerCase()) < 0;
    });
}

// The root accounts for one entry, so a larger map means that real tags were registered.
bool TagsModel::isLoaded() const
{
    const juce::ScopedLock sl (lock);
    return byId.size() > 1;
}

// The map is ordered by id, so its last key is the highest. It is empty only between clear() and
// the next registration.
int TagsModel::getHighestId() const
{
    const juce::ScopedLock sl (lock);
    return byId.empty() ? TagNode::notStoredId : byId.rbegin()->first;
}

// Sets the name again on each call, so the tag carries what TagKeywords returns now. An unknown
// key index gives null.
TagNode::Ptr TagsModel::getKeyTag (int keyIndex)
{
    const juce::ScopedLock sl (lock);

    for (auto& tag : keyTags)
    {
        if (tag->getKey() == keyIndex)
        {
            tag->setName (TagKeywords::getKeyName (keyIndex));
            return tag;
        }
    }

    return {};
}

// Text tags have no parent and aren't registered, so lookups by id or hash don't find them. They
// are held here until clear().
TagNode::Ptr TagsModel::getOrCreateTextTag (const juce::String& word)
{
    const juce::ScopedLock sl (lock);

    for (auto& tag : textTags)
        if (tag->getName() == word)
            return tag;

    const auto name = word.removeCharacters ("\"'?*<>=!$^\\./:");
    auto tag = std::make_shared<TagNode> (name, TagNode::notStoredId, nullptr, TagNode::textTag);
    textTags.push_back (tag);
    return tag;
}

std::vector<int> TagsModel::getFileTags (int fileId)
{
    const juce::ScopedLock sl (lock);
    return fileTags.get (fileId);
}

// Files with tags {3, 5} and {5} grow the table to six slots and give {3: 1, 5: 2}. Tags that none
// of the files carry are left out of the result.
std::map<int, int> TagsModel::countFileTags (const FileIdSet& fileIds)
{
    // Counted in a flat table while the ids are small, as tag ids are.
    constexpr int flatLimit = 1 << 16;
    std::vector<int> flat;
    std::map<int, int> counts;

    const auto count = [&flat, &counts] (int tagId)
    {
        // A negative id would become a huge index and a very large one would bloat the table, so
        // both are counted in the map.
        if (tagId < 0 || tagId >= flatLimit)
        {
            ++counts[tagId];
            return;
        }

        if ((size_t) tagId >= flat.size())
            flat.resize ((size_t) tagId + 1);
        ++flat[(size_t) tagId];
    };

    {
        const juce::ScopedLock sl (lock);
        for (auto fileId : fileIds)
            fileTags.forEachTag (fileId, count);
    }

    // Can't clash with the entries made above, because those ids lie outside the table's range.
    for (size_t tagId = 0; tagId < flat.size(); ++tagId)
        if (flat[tagId] != 0)
            counts.emplace ((int) tagId, flat[tagId]);

    return counts;
}

bool TagsModel::isFileTagMapEmpty() const
{
    const juce::ScopedLock sl (lock);
    return fileTags.empty();
}

// Changes the file's list only. The count on the tag node is kept separately, through
// addTagCount().
void TagsModel::appendFileTag (int fileId, int tagId)
{
    const juce::ScopedLock sl (lock);
    fileTags.append (fileId, tagId);
}

void TagsModel::appendFileTagIfMissing (int fileId, int tagId)
{
    const juce::ScopedLock sl (lock);
    fileTags.appendIfMissing (fileId, tagId);
}

void TagsModel::removeFileTag (int fileId, int tagId)
{
    const juce::ScopedLock sl (lock);
    fileTags.remove (fileId, tagId);
}

void TagsModel::clearFileTags (int fileId)
{
    const juce::ScopedLock sl (lock);
    fileTags.clear (fileId);
}

void TagsModel::clearFileTagMap()
{
    const juce::ScopedLock sl (lock);
    fileTags.clear();
}

// Swaps in a map built elsewhere, so the lock is held just for the move. Counts on the tag nodes
// don't change.
void TagsModel::replaceFileTagMap (FileTagMap&& loaded)
{
    const juce::ScopedLock sl (lock);
    fileTags = std::move (loaded);
}

size_t TagsModel::fileTagMapBytes() const
{
    const juce::ScopedLock sl (lock);
    return fileTags.memoryBytes();
}

void TagsModel::addFileTag (int fileId, int tagId)
{
    const juce::ScopedLock sl (lock);
    appendFileTagIfMissing (fileId, tagId);

    // A negative id goes into the file's list but isn't counted on a tag.
    if (tagId >= 0)
        addTagCount (tagId, 1);
}

// A delta of 0 is a query: it changes nothing, returns whether the tag has samples, and stays out
// of the log when the id is unknown.
bool TagsModel::addTagCount (int tagId, int delta)
{
    const juce::ScopedLock sl (lock);
    const auto found = byId.find (tagId);

    if (found == byId.end())
    {
        if (delta != 0)
            log->log ("TagsModel:: Cant add tag count. Tag doesn't exist with id " + juce::String (tagId));

        return false;
    }

    auto& tag = *found->second;

    if (delta == 0)
        return tag.hasSamples();

    return tag.setCount (tag.getCount() + delta);
}

// Holds the lock across the whole batch, so no other locked call runs between two changes.
void TagsModel::applyTagCountChanges (const std::vector<std::pair<int, int>>& changes)
{
    const juce::ScopedLock sl (lock);

    for (auto& [tagId, delta] : changes)
        if (delta != 0)
            addTagCount (tagId, delta);
}

// The list must not contain null entries.
void TagsModel::clearCounts (const std::vector<TagNode::Ptr>& tags)
{
    const juce::ScopedLock sl (lock);

    for (auto& tag : tags)
        tag->setCount (0);
}

void TagsModel::sendTreeStructureChanged()
{
    if (root->getNumListeners() > 0)
        root->sendTreeStructureChangeMessage();
}

//==============================================================================
bool TagsModel::isTagNameTaken (const juce::String& name, int type) const
{
    const juce::ScopedLock sl (lock);
    // Goes through the keyword table, so a tag whose name was never registered as a keyword
    // doesn't make that name taken.
    const auto hash = keywords.getTagHash (name.toLowerCase());

    if (hash == 0)
        return false;

    const auto found = byHash.find (hash);

    if (found == byHash.end())
        return false;

    return type == anyType || type == (int) found->second->getType();
}

std::vector<int> TagsModel::getStoreTagIds() const
{
    const juce::ScopedLock sl (lock);
    std::vector<int> ids;

    for (auto& tag : allTags)
        if (tag->isStoreTag())
            ids.push_back (tag->getId());

    return ids;
}

std::vector<int> TagsModel::getGenreLabelStoreTagIds() const
{
    const juce::ScopedLock sl (lock);
    std::vector<int> ids;

    for (auto& tag : allTags)
        if (tag->isGenreTag() || tag->isLabelTag() || tag->isStoreTag())
            ids.push_back (tag->getId());

    return ids;
}

// An empty list gives true, and null entries don't count against it.
bool TagsModel::areAllStoreTags (const std::vector<TagNode::Ptr>& tags)
{
    return std::all_of (tags.begin(), tags.end(), [] (const TagNode::Ptr& t) { return t == nullptr || t->isStoreTag(); });
}


} // namespace vexa
