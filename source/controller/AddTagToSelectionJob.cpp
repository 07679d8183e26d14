/*
 * Fills in the steps of a selection tagging job for adding a tag: a single database call for all
 * the selected files, the progress text and the matching change to an item in memory. The
 * in-memory rule mirrors the database's, so a change to one needs the same change to the other.
 */
#include "controller/AddTagToSelectionJob.h"

#include "database/LocalDataService.h"
#include "state/AudioLibraryItem.h"
#include "state/TagsModel.h"

namespace vexa
{

AddTagToSelectionJob::AddTagToSelectionJob (TagNode::Ptr tagToAdd, VexaModel& modelToUse, LocalDataService& dataToUse,
                                            TagsModel& tagsToUse, LibraryState& library, Overlay* modals)
    : SelectionTaggingJob (title, std::move (tagToAdd), modelToUse, dataToUse, tagsToUse, library, modals)
{
}

int AddTagToSelectionJob::writeDatabase()
{
    return data.fileTags().addTagToFiles (getFileIds(), tag->getId());
}

juce::String AddTagToSelectionJob::describe (int numFiles) const
{
    return "Adding " + tag->getName() + " to " + juce::String (numFiles) + " samples.";
}

void AddTagToSelectionJob::changeItem (AudioLibraryItem& item)
{
    item.addTag (tag, false);

    // As in the database: a real tag replaces Untagged.
    if (! tag->isStoreTag() && ! tag->isUntagged())
    {
        // The tag just added cannot be the one found here, as this branch runs only when it is not
        // Untagged itself.
        const auto& held = item.getTags();
        const auto untagged = std::find_if (held.begin(), held.end(), [] (const TagNode::Ptr& t) { return t->isUntagged(); });

        if (untagged != held.end())
        {
            item.removeTag (*untagged);
            return;
        }
    }

    item.sendChangeMessage();
}

} // namespace vexa
