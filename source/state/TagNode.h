#pragma once

#include "platform/AsyncBroadcaster.h"
#include "state/TreeStructureListener.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

namespace vexa
{

// One tag of the process-wide tag tree. Always held by shared pointer and
// compared by identity. The root's broadcasters tell views that counts or the
// tree's shape changed. Fields are changed through TagsModel.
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

    const juce::String& getName() const noexcept { return name; }
    void setName (const juce::String& newName) { name = newName; }
    int getId() const noexcept { return id; }
    int getKey() const noexcept { return key; }
    void setKey (int newKey) noexcept { key = newKey; }
    juce::int64 getHash() const noexcept { return hash; }
    TagType getType() const noexcept { return type; }
    void setType (TagType newType) noexcept { type = newType; }

    Ptr getParent() const { return parent; }
    void setParent (Ptr newParent) { parent = std::move (newParent); }
    int getParentId() const noexcept { return parent != nullptr ? parent->id : notStoredId; }

    const std::vector<Ptr>& getChildren() const noexcept { return children; }
    void addChild (Ptr child) { children.push_back (std::move (child)); }
    void clearChildren() { children.clear(); }
    void removeChild (const TagNode* child);
    void removeFromParent();

    const juce::StringArray& getNames() const noexcept { return names; }
    juce::StringArray& getNames() noexcept { return names; }
    const juce::StringArray& getExcludes() const noexcept { return excludes; }
    juce::StringArray& getExcludes() noexcept { return excludes; }

    juce::Colour getColour() const noexcept { return colour; }
    void setColour (juce::Colour newColour) noexcept { colour = newColour; }
    bool getFlag() const noexcept { return flag; }
    void setFlag (bool newFlag) noexcept { flag = newFlag; }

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
    int count = 0;
    bool samples = false;
    bool userTag = false;

    JUCE_DECLARE_NON_COPYABLE (TagNode)
};

} // namespace vexa
