#pragma once

#include "state/TagsModel.h"

namespace vexa::test
{

// Gives a test an empty process-wide tag tree (roots and key tags only) and
// empties it again afterwards.
class ScopedTagTree
{
public:
    ScopedTagTree() { tags->resetTree(); }
    ~ScopedTagTree() { tags->resetTree(); }

    TagNode::Ptr add (int id, const juce::String& name, TagNode::TagType type = TagNode::standardTag)
    {
        return tags->createTag (id, name, TagNode::notStoredId, 0, type, id);
    }

    TagsModel* operator->() const noexcept { return &*tags; }

private:
    juce::SharedResourcePointer<TagsModel> tags;
};

} // namespace vexa::test
