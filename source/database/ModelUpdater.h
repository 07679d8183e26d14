#pragma once

#include "database/FileRemoval.h"
#include "database/SavedSearchEntry.h"
#include "database/SourceStore.h"
#include "database/TagChanges.h"
#include "database/TagStore.h"
#include "state/TagNode.h"

#include <optional>
#include <utility>
#include <vector>

namespace vexa
{

class FavouritesModel;
class LibraryState;
class SavedSearchModel;
class TagsModel;

// The one place where what the writer stored reaches the process's in-memory
// models: the library register, the tag tree and file-tag map, the favourites
// and the saved searches. Each store hands what it changed here once its
// write succeeded and its own hold on the writer lock ended. Any thread the writer
// runs on: each model has its own lock and posts its notifications.
class ModelUpdater
{
public:
    ModelUpdater (LibraryState& libraryState, TagsModel& tagsModel, FavouritesModel& favourites, SavedSearchModel& savedSearches);

    // Library sources.
    void sourcesLoaded (const std::vector<SourceStore::Row>& rows);
    void sourceStatusStored (int sourceId, int status);
    void sourceCountsStored (int sourceId, int fileCount, int taggedCount);

    // Favourites and saved searches.
    void favouritesLoaded (const std::vector<int>& fileIds);
    void savedSearchesLoaded (const std::optional<std::vector<SavedSearchEntry>>& entries);
    void savedSearchAdded (const std::optional<SavedSearchEntry>& entry);
    void savedSearchUpdated (const SavedSearchEntry& entry);
    void savedSearchDeleted (int id);

    // Files and their tags. The optional forms apply nothing when the write
    // failed and return whether it succeeded.
    void apply (const TagChanges& changes);
    bool apply (const std::optional<TagChanges>& changes);
    void apply (const FileRemoval& removal);
    // The tag's in-use flag; false when the model doesn't know it.
    bool isTagInUse (int tagId);

    // The tag tree.
    bool isTagTreeLoaded() const;
    std::vector<TagNode::Ptr> loadTagTree();
    void resetTagTree();
    void registerKeywords();
    // Creates the stored tags in the model; the number created.
    int tagsLoaded (const std::vector<TagStore::Row>& rows);
    void tagNamesLoaded (const std::vector<TagStore::IdAndText>& names);
    void tagExcludesLoaded (const std::vector<TagStore::IdAndText>& excludes);
    void deletedTagsRestored (const TagStore::DeletedTags& deleted);
    // Every count cleared, then the counts read set; the tree is told.
    void tagCountsRead (const std::vector<std::pair<int, int>>& counts);
    TagNode::Ptr createUserTag (const juce::String& name, TagNode::TagType type);
    void removeTag (const TagNode::Ptr& tag);

private:
    LibraryState& libraryState;
    TagsModel& tagsModel;
    FavouritesModel& favourites;
    SavedSearchModel& savedSearches;
};

} // namespace vexa
