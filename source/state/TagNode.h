#pragma once

#include "platform/AsyncBroadcaster.h"
#include "state/TreeStructureListener.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace vexa
{

// One tag of the process-wide tag tree. Always held by shared pointer and
// compared by identity. The root's broadcasters tell views that counts or the
// tree's shape changed. Fields are changed through TagsModel, under its lock,
// by library jobs as well as the message thread; views read without that lock:
// the counts are atomic, and the links and names are handed out as copies
// taken under the node's own short lock.
class TagNode : public juce::ChangeBroadcaster,
                public AsyncBroadcaster<TreeStructureListener>
{
public:
    using Ptr = std::shared_ptr<TagNode>;

    enum TagType
    {
        standardTag = 0,
        keyTag = 2,
        favouritesChip = 3,
        textTag = 4,
        genreTag = 5,
        labelTag = 6,
        storeTag = 7
    };

    // Ids of tags that are never stored, and of the tag files without tags carry.
    static constexpr int notStoredId = -1;
    static constexpr int untaggedId = 0;
    static constexpr const char* untaggedName = "Untagged";
    static constexpr int firstUserTagId = 10000;   // user tags are above it
    static constexpr int noKey = -1;

    TagNode (const juce::String& name, int id, Ptr parent);
    TagNode (const juce::String& name, int id, Ptr parent, TagType type);
    TagNode (const juce::String& name, int id, Ptr parent, int count, TagType type, juce::int64 hash);
    ~TagNode() override;

    // Tells the tree-structure listeners on the message thread, once per burst.
    void sendTreeStructureChangeMessage() { postOnce (&TreeStructureListener::treeStructureChanged); }

    // Written only while no view holds the tag yet, or with the name it has.
    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName);
    int getId() const noexcept { return id; }
    int getKey() const noexcept { return key; }
    void setKey (int newKey) noexcept { key = newKey; }
    juce::int64 getHash() const noexcept { return hash; }
    TagType getType() const noexcept { return type; }
    void setType (TagType newType) noexcept { type = newType; }

    Ptr getParent() const;
    void setParent (Ptr newParent);
    int getParentId() const;

    const std::vector<Ptr> getChildren() const;
    void addChild (Ptr child);
    void clearChildren();
    void removeChild (const TagNode* child);
    void removeFromParent();

    // Copies, const so that a change to one fails to compile instead of
    // being lost.
    const juce::StringArray getNames() const;
    void setNames (const juce::StringArray& newNames);
    void addName (const juce::String& newName);
    void removeName (const juce::String& oldName);
    const juce::StringArray getExcludes() const;
    void setExcludes (const juce::StringArray& newExcludes);
    void addExclude (const juce::String& pattern);

    juce::Colour getColour() const noexcept { return colour; }
    void setColour (juce::Colour newColour) noexcept { colour = newColour; }
    bool getFlag() const noexcept { return flag; }
    void setFlag (bool newFlag) noexcept { flag = newFlag; }

    // Atomic, so any thread may read; the writers are serialised by TagsModel.
    bool setCount (int newCount) noexcept;
    int getCount (bool recursive = false) const;
    bool hasSamples (bool recursive = false) const;
    bool anyChildHasSamples() const;

    bool isStandardTag() const noexcept { return type == standardTag; }
    bool isKeyTag() const noexcept { return type == keyTag; }
    bool isFavouritesChip() const noexcept { return type == favouritesChip; }
    bool isTextTag() const noexcept { return type == textTag; }
    bool isGenreTag() const noexcept { return type == genreTag; }
    bool isLabelTag() const noexcept { return type == labelTag; }
    bool isStoreTag() const noexcept { return type == storeTag; }
    bool isUntagged() const noexcept { return id == untaggedId; }
    bool isUserTag() const noexcept { return userTag; }
    void setUserTag (bool isUser) noexcept { userTag = isUser; }

private:
    // Guards parent, children, names and excludes; never held while another
    // node's is taken.
    mutable std::mutex linksLock;
    juce::String name;
    int id;
    int key = noKey;
    Ptr parent;
    juce::StringArray names;
    juce::StringArray excludes;
    std::vector<Ptr> children;
    juce::int64 hash;
    TagType type;
    juce::Colour colour { juce::Colours::white };
    bool flag = false;
    std::atomic<int> count { 0 };
    std::atomic<bool> samples { false };
    bool userTag = false;

    JUCE_DECLARE_NON_COPYABLE (TagNode)
};

} // namespace vexa
