/*
 * Carries results already read from or written to the database into four in-memory models, which
 * it holds by reference and which must outlive it. Data goes one way: a caller passes rows, ids or
 * a list of recorded tag steps, and the matching function turns them into calls on the model
 * concerned. No copy of the data and no lock is kept here, so a function that makes several model
 * calls isn't atomic as a whole. Whole-list loads clear the old content before adding the new,
 * while the other functions change single entries. Where an argument is optional, no value means
 * the model stays untouched.
 */
#include "database/ModelUpdater.h"

#include "database/SavedSearchModel.h"
#include "state/TagsModel.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"

#include <set>

namespace vexa
{

ModelUpdater::ModelUpdater (LibraryState& state, TagsModel& tags, FavouritesModel& favouritesModel, SavedSearchModel& searches)
    : libraryState (state), tagsModel (tags), favourites (favouritesModel), savedSearches (searches)
{
}

//==============================================================================
void ModelUpdater::sourcesLoaded (const std::vector<SourceStore::Row>& rows)
{
    for (const auto& row : rows)
        libraryState.addSource (row.id, row.root, row.rootFolderId, row.name, row.info, false);
}

void ModelUpdater::sourceStatusStored (int sourceId, int status)
{
    libraryState.setSourceStatus (sourceId, status, false);
}

void ModelUpdater::sourceCountsStored (int sourceId, int fileCount, int taggedCount)
{
    libraryState.setSourceFileCounts (sourceId, fileCount, taggedCount);
}

//==============================================================================
void ModelUpdater::favouritesLoaded (const std::vector<int>& fileIds)
{
    favourites.clear();

    // The flag is false for each id and true only in the call after the loop, which makes the
    // single broadcast.
    for (auto id : fileIds)
        favourites.add (id, false);

    // One broadcast that tells every item to look again: the last added id
    // alone would leave the stars of all other reloaded files stale.
    if (! fileIds.empty())
        favourites.remove (FavouritesModel::anyFileChanged, true);
}

void ModelUpdater::savedSearchesLoaded (const std::optional<std::vector<SavedSearchEntry>>& entries)
{
    // No value and an empty list differ: the first keeps the searches now in the model, the second
    // goes on to clear them.
    if (! entries.has_value())
        return;

    savedSearches.clear();

    for (const auto& entry : *entries)
        savedSearches.addSearch (entry.id, entry.name, entry.searchStateXml, entry.locationStateXml);
}

void ModelUpdater::savedSearchAdded (const std::optional<SavedSearchEntry>& entry)
{
    if (entry.has_value())
        savedSearches.addSearch (entry->id, entry->name, entry->searchStateXml, entry->locationStateXml);
}

void ModelUpdater::savedSearchUpdated (const SavedSearchEntry& entry)
{
    savedSearches.updateSearch (entry);
}

void ModelUpdater::savedSearchDeleted (int id)
{
    savedSearches.removeSearch (id);
}

//==============================================================================
void ModelUpdater::apply (const TagChanges& changes)
{
    using Kind = TagChanges::Kind;

    // Steps are replayed in their recorded order, since later ones build on earlier ones. Clearing
    // file 7 and then appending tag 3 leaves it with tag 3 alone; the other way round it would end
    // up with no tags.
    for (const auto& step : changes.getSteps())
    {
        switch (step.kind)
        {
            case Kind::clearFileTags:          tagsModel.clearFileTags (step.fileId); break;
            case Kind::appendFileTag:          tagsModel.appendFileTag (step.fileId, step.tagId); break;
            case Kind::appendFileTagIfMissing: tagsModel.appendFileTagIfMissing (step.fileId, step.tagId); break;
            case Kind::removeFileTag:          tagsModel.removeFileTag (step.fileId, step.tagId); break;
            case Kind::clearFileTagMap:        tagsModel.clearFileTagMap(); break;
            // The loaded map is moved, not copied, into the model, although the changes arrive as
            // const. Treat its content as used up afterwards: the same changes can't be applied
            // twice. With no loaded map the step does nothing.
            case Kind::replaceFileTagMap:
                if (auto* loaded = changes.getLoadedMap())
                    tagsModel.replaceFileTagMap (std::move (*loaded));
                break;
            case Kind::addCount:               tagsModel.addTagCount (step.tagId, step.value); break;

            // Sets an absolute count, whereas addCount passes on a difference. A tag the tree
            // doesn't hold is skipped.
            case Kind::setCount:
                if (auto tag = tagsModel.getTagById (step.tagId))
                    tag->setCount (step.value);
                break;
        }
    }
}

// Returns true for changes that are present but hold no steps, so the result tells nothing about
// whether a model changed.
bool ModelUpdater::apply (const std::optional<TagChanges>& changes)
{
    if (! changes.has_value())
        return false;

    // Dereferencing selects the plain TagChanges overload, so this doesn't call itself.
    apply (*changes);
    return true;
}

void ModelUpdater::apply (const FileRemoval& removal)
{
    apply (removal.tags);

    for (auto fileId : removal.removedFileIds)
        favourites.remove (fileId, true);
}

bool ModelUpdater::isTagInUse (int tagId)
{
    // Adding zero leaves the count as it was; the call is made for its return value.
    return tagsModel.addTagCount (tagId, 0);
}

//==============================================================================
bool ModelUpdater::isTagTreeLoaded() const
{
    return tagsModel.isLoaded();
}

std::vector<TagNode::Ptr> ModelUpdater::loadTagTree()
{
    return tagsModel.loadTagTree();
}

void ModelUpdater::resetTagTree()
{
    tagsModel.resetTree();
}

void ModelUpdater::registerKeywords()
{
    tagsModel.registerKeywords();
}

int ModelUpdater::tagsLoaded (const std::vector<TagStore::Row>& rows)
{
    int created = 0;

    // A row for which createTag gives null isn't counted: five rows with one refused return 4.
    for (const auto& row : rows)
        if (tagsModel.createTag (row.id, row.name, row.parentId, row.count, row.type, row.hash) != nullptr)
            ++created;

    tagsModel.sortTags();
    return created;
}

void ModelUpdater::tagNamesLoaded (const std::vector<TagStore::IdAndText>& names)
{
    for (const auto& [id, name] : names)
        tagsModel.addTagName (id, name);
}

void ModelUpdater::tagExcludesLoaded (const std::vector<TagStore::IdAndText>& excludes)
{
    for (const auto& [id, exclude] : excludes)
        tagsModel.addTagExclude (id, exclude);
}

// Only tags absent from the tree are created, and their ids are collected first because the names
// and excludes are filtered by them. If tags 4 and 9 come in and 4 already exists, only 9 is
// created, and names listed for 4 are skipped, so the existing tag gets nothing added.
void ModelUpdater::deletedTagsRestored (const TagStore::DeletedTags& deleted)
{
    std::set<int> restored;

    for (const auto& tag : deleted.tags)
        if (tagsModel.getTagById (tag.id) == nullptr
            && tagsModel.createTag (tag.id, tag.name, tag.parentId, tag.count, tag.type, tag.hash) != nullptr)
            restored.insert (tag.id);

    for (const auto& [id, name] : deleted.names)
        if (restored.count (id) > 0)
            tagsModel.addTagName (id, name);

    for (const auto& [id, exclude] : deleted.excludes)
        if (restored.count (id) > 0)
            tagsModel.addTagExclude (id, exclude);

    tagsModel.sortTags();
    tagsModel.registerKeywords();
}

void ModelUpdater::tagCountsRead (const std::vector<std::pair<int, int>>& counts)
{
    // Clearing comes first because the loop touches only the tags listed in counts; without it, a
    // tag missing from the list would keep its old number.
    tagsModel.clearCounts (tagsModel.getAllTags());

    for (const auto& [tagId, count] : counts)
        if (auto tag = tagsModel.getTagById (tagId))
            tag->setCount (count);

    // Sent from the root after the loop, so listeners are told once about the finished counts and
    // not once per tag.
    tagsModel.getRoot()->sendChangeMessage();
    tagsModel.getRoot()->sendTreeStructureChangeMessage();
}

TagNode::Ptr ModelUpdater::createUserTag (const juce::String& name, TagNode::TagType type)
{
    return tagsModel.createUserTag (name, type);
}

void ModelUpdater::removeTag (const TagNode::Ptr& tag)
{
    tagsModel.removeTag (tag);
}

} // namespace vexa
