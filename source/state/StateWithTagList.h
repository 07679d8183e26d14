#pragma once

#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "state/ValueTreeWrapper.h"

#include <set>
#include <vector>

namespace vexa
{

// A wrapper whose node keeps a list of tag ids in its tagList property
// ("12|7|40", in the order given) and the parsed id set. The set is rebuilt
// only at construction, by setTags and by clearTags: after an assign or an
// undo it answers from its old content, while getTags always reads the node.
// Message thread only.
class StateWithTagList : public ValueTreeWrapper
{
public:
    struct Ids
    {
        static inline const juce::Identifier tagList { "tagList" };
    };

    static constexpr const char* separator = "|";

    StateWithTagList (juce::ValueTree node, juce::UndoManager* undoManagerToUse, TagsModel& tags);
    ~StateWithTagList() override;

    juce::CachedValue<juce::String> tagList;

    // The existing tags named by tagList, store tags left out, in text order.
    std::vector<TagNode::Ptr> getTags() const;

    // Keeps only standard tags, genres and labels; always announces.
    void setTags (const std::vector<TagNode::Ptr>& tags);
    void clearTags();
    bool hasTags() const noexcept { return ! tagIds.empty(); }
    bool containsTag (const TagNode::Ptr& tag) const;
    const std::set<int>& getTagIds() const noexcept { return tagIds; }

protected:
    // Reads tagList into the id set again.
    void rebuildTagIds();

    std::set<int> tagIds;
    TagsModel& tagsModel;
};

} // namespace vexa
