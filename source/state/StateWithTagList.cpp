/*
 * Keeps a node's tags as separated text and mirrors them as a set of ids for quick membership
 * tests. The split helper and setTags share one separator, so text that setTags writes parses back
 * into the same ids. Both writers change the set and the text together and then send a change
 * message.
 */
#include "state/StateWithTagList.h"

namespace vexa
{

namespace
{
    juce::StringArray splitTagList (const juce::String& text)
    {
        return juce::StringArray::fromTokens (text, StateWithTagList::separator, {});
    }
}

StateWithTagList::StateWithTagList (juce::ValueTree node, juce::UndoManager* undoManagerToUse, TagsModel& tags)
    : ValueTreeWrapper (std::move (node), undoManagerToUse),
      tagsModel (tags)
{
    // The cached value must be bound to the node first, because rebuildTagIds reads the ids
    // through it.
    tagList.referTo (state, Ids::tagList, undoManager, {});
    rebuildTagIds();
}

StateWithTagList::~StateWithTagList() = default;

void StateWithTagList::rebuildTagIds()
{
    tagIds.clear();

    // A token that is not a number counts as tag 0, as the text always did.
    for (const auto& token : splitTagList (tagList.get()))
        tagIds.insert (token.getIntValue());
}

std::vector<TagNode::Ptr> StateWithTagList::getTags() const
{
    std::vector<TagNode::Ptr> tags;

    // An id unknown to the model is dropped, while a repeated id yields its tag again.
    for (const auto& token : splitTagList (tagList.get()))
        if (auto tag = tagsModel.getTagById (token.getIntValue()); tag != nullptr && ! tag->isStoreTag())
            tags.push_back (std::move (tag));

    return tags;
}

void StateWithTagList::setTags (const std::vector<TagNode::Ptr>& tags)
{
    tagIds.clear();
    juce::StringArray ids;

    for (const auto& tag : tags)
    {
        if (tag == nullptr)
            continue;

        if (tag->isStandardTag() || tag->isGenreTag() || tag->isLabelTag())
        {
            ids.add (juce::String (tag->getId()));
            tagIds.insert (tag->getId());
        }
    }

    // Tree listeners run inside this write, so the id set is already filled by then.
    tagList = ids.joinIntoString (separator);
    sendChangeMessage();
}

void StateWithTagList::clearTags()
{
    tagIds.clear();
    tagList.setValue ({}, undoManager);
    sendChangeMessage();
}

bool StateWithTagList::containsTag (const TagNode::Ptr& tag) const
{
    return tag != nullptr && tagIds.count (tag->getId()) > 0;
}

} // namespace vexa
