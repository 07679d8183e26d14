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
    : name (nameToUse), id (idToUse), parent (std::move (parentToUse)),
      hash (stringHash (nameToUse)), type (typeToUse)
{
}

TagNode::TagNode (const juce::String& nameToUse, int idToUse, Ptr parentToUse, int countToUse,
                  TagType typeToUse, juce::int64 hashToUse)
    : name (nameToUse), id (idToUse), parent (std::move (parentToUse)),
      hash (hashToUse), type (typeToUse), count (countToUse), samples (countToUse > 0)
{
}

TagNode::~TagNode() = default;

void TagNode::removeChild (const TagNode* child)
{
    const auto found = std::find_if (children.begin(), children.end(),
                                     [child] (const Ptr& c) { return c.get() == child; });

    if (found != children.end())
        children.erase (found);
}

void TagNode::removeFromParent()
{
    if (parent != nullptr)
        parent->removeChild (this);
}

bool TagNode::setCount (int newCount) noexcept
{
    count = newCount;
    samples = newCount > 0;
    return samples;
}

int TagNode::getCount (bool recursive) const
{
    auto total = count;

    if (recursive)
        for (auto& child : children)
            total += child->getCount (true);

    return total;
}

bool TagNode::hasSamples (bool recursive) const
{
    return samples || (recursive && anyChildHasSamples());
}

bool TagNode::anyChildHasSamples() const
{
    return std::any_of (children.begin(), children.end(),
                        [] (const Ptr& c) { return c->samples || c->anyChildHasSamples(); });
}

} // namespace vexa
