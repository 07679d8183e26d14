/*
 * Supplies the removal steps of a selection tagging job: the tag is taken off the selected files
 * in the database and, item by item, off the samples in memory.
 */
#include "controller/RemoveTagFromSelectionJob.h"

#include "database/LocalDataService.h"
#include "state/AudioLibraryItem.h"
#include "state/TagsModel.h"

namespace vexa
{

RemoveTagFromSelectionJob::RemoveTagFromSelectionJob (TagNode::Ptr tagToRemove, VexaModel& modelToUse,
                                                      LocalDataService& dataToUse, TagsModel& tagsToUse,
                                                      LibraryState& library, Overlay* modals)
    : SelectionTaggingJob (title, std::move (tagToRemove), modelToUse, dataToUse, tagsToUse, library, modals)
{
}

int RemoveTagFromSelectionJob::writeDatabase()
{
    return data.fileTags().removeTagFromFiles (getFileIds(), tag);
}

juce::String RemoveTagFromSelectionJob::describe (int numFiles) const
{
    return "Removing " + tag->getName() + " from " + juce::String (numFiles) + " samples.";
}

void RemoveTagFromSelectionJob::changeItem (AudioLibraryItem& item)
{
    const auto& held = item.getTags();

    // An item without the tag is left alone, so it does not gain Untagged from a removal that
    // never concerned it.
    if (std::find (held.begin(), held.end(), tag) == held.end())
        return;

    item.removeTag (tag);

    // As in the database: a sample left without a real tag is Untagged.
    const auto hasRealTag = std::any_of (held.begin(), held.end(), [] (const TagNode::Ptr& t)
    {
        // Store, genre and label tags do not count: a sample left with only a genre tag still
        // becomes Untagged.
        return t != nullptr && ! t->isStoreTag() && ! t->isGenreTag() && ! t->isLabelTag();
    });

    if (! hasRealTag)
        if (auto untagged = tags.getTagById (TagNode::untaggedId))
            item.addTag (untagged, true);
}

} // namespace vexa
