/*
 * Implements the nodes of a tag tree, linked by shared pointers in both directions, so a parent
 * and child that hold each other stay alive until one link is cut. Each link is set on its own:
 * addChild leaves the child's parent alone, and setParent does not touch any child list. Links and
 * names are copied out under the node's lock, and recursive queries walk such copies, so no lock
 * is held while another node's is taken.
 */
#include "state/TagNode.h"

#include "state/StringHash.h"

#include <algorithm>

namespace vexa
{

TagNode::TagNode (const juce::String& nameToUse, int idToUse, Ptr parentToUse)
    : TagNode (nameToUse, idToUse, std::move (parentToUse), standardTag)
{
}

TagNode::TagNode (const juce::String& nameToUse, int idToUse, Ptr parentToUse, TagType typeToUse)
    : name (nameToUse),
      id (idToUse),
      parent (std::move (parentToUse)),
      hash (stringHash (nameToUse)),
      type (typeToUse)
{
}

// Takes the hash as given instead of computing it from the name, and derives the samples flag from
// the count.
TagNode::TagNode (const juce::String& nameToUse, int idToUse, Ptr parentToUse, int countToUse,
                  TagType typeToUse, juce::int64 hashToUse)
    : name (nameToUse),
      id (idToUse),
      parent (std::move (parentToUse)),
      hash (hashToUse),
      type (typeToUse),
      count (countToUse),
      samples (countToUse > 0)
{
}

TagNode::~TagNode() = default;

void TagNode::setName (const juce::String& newName)
{
    // Readers hold a reference to the text: an equal name is left alone.
    if (name != newName)
        name = newName;
}

//==============================================================================
TagNode::Ptr TagNode::getParent() const
{
    const std::lock_guard<std::mutex> sl (linksLock);
    return parent;
}

void TagNode::setParent (Ptr newParent)
{
    {
        const std::lock_guard<std::mutex> sl (linksLock);
        // After the swap the parameter holds the old parent. Releasing the last reference under
        // the lock would run that node's destructor there.
        std::swap (parent, newParent);
    }

    // The old parent, released outside the lock.
    newParent.reset();
}

int TagNode::getParentId() const
{
    const auto p = getParent();
    return p != nullptr ? p->id : notStoredId;
}

const std::vector<TagNode::Ptr> TagNode::getChildren() const
{
    const std::lock_guard<std::mutex> sl (linksLock);
    return children;
}

void TagNode::addChild (Ptr child)
{
    const std::lock_guard<std::mutex> sl (linksLock);
    children.push_back (std::move (child));
}

void TagNode::clearChildren()
{
    // Declared outside the locked block, so children that lose their last owner are destroyed
    // after the lock is released.
    std::vector<Ptr> old;
    {
        const std::lock_guard<std::mutex> sl (linksLock);
        old.swap (children);
    }
}

void TagNode::removeChild (const TagNode* child)
{
    // Must stay above the lock guard: locals are destroyed in reverse order, so the child is
    // released only after the unlock.
    Ptr removed;
    const std::lock_guard<std::mutex> sl (linksLock);
    const auto found = std::find_if (children.begin(), children.end(),
                                     [child] (const Ptr& c)
                                     { return c.get() == child; });

    if (found != children.end())
    {
        removed = std::move (*found);
        children.erase (found);
    }
}

void TagNode::removeFromParent()
{
    // The local pointer keeps the parent alive during the call. This node's own parent link stays
    // set.
    if (const auto p = getParent())
        p->removeChild (this);
}

//==============================================================================
const juce::StringArray TagNode::getNames() const
{
    const std::lock_guard<std::mutex> sl (linksLock);
    return names;
}

void TagNode::setNames (const juce::StringArray& newNames)
{
    const std::lock_guard<std::mutex> sl (linksLock);
    names = newNames;
}

void TagNode::addName (const juce::String& newName)
{
    const std::lock_guard<std::mutex> sl (linksLock);
    names.add (newName);
}

void TagNode::removeName (const juce::String& oldName)
{
    const std::lock_guard<std::mutex> sl (linksLock);
    const auto index = names.indexOf (oldName);

    // Only the first equal name is removed, and an unknown name changes nothing.
    if (index >= 0)
        names.remove (index);
}

const juce::StringArray TagNode::getExcludes() const
{
    const std::lock_guard<std::mutex> sl (linksLock);
    return excludes;
}

void TagNode::setExcludes (const juce::StringArray& newExcludes)
{
    const std::lock_guard<std::mutex> sl (linksLock);
    excludes = newExcludes;
}

void TagNode::addExclude (const juce::String& pattern)
{
    const std::lock_guard<std::mutex> sl (linksLock);
    excludes.add (pattern);
}

//==============================================================================
bool TagNode::setCount (int newCount) noexcept
{
    count.store (newCount);
    samples.store (newCount > 0);
    return newCount > 0;
}

int TagNode::getCount (bool recursive) const
{
    auto total = count.load();

    // Adds the counts of the whole subtree: a node with 2 and two leaf children with 3 and 4 gives
    // 9.
    if (recursive)
        for (auto& child : getChildren())
            total += child->getCount (true);

    return total;
}

bool TagNode::hasSamples (bool recursive) const
{
    return samples.load() || (recursive && anyChildHasSamples());
}

bool TagNode::anyChildHasSamples() const
{
    // One named copy is needed, because begin and end from two getChildren calls would belong to
    // different vectors.
    const auto snapshot = getChildren();
    return std::any_of (snapshot.begin(), snapshot.end(),
                        [] (const Ptr& c)
                        { return c->hasSamples (true); });
}

} // namespace vexa
