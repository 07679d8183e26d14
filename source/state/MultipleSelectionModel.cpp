/*
 * Tracks a set of selected sample ids together with a count per tag, and decides when the ids are
 * written to a database table. Changes to the selection update the memory side at once and mostly
 * just mark the table out of date; the sync methods write it when a search is about to read it.
 * Changes in the tag tree trigger a full recount.
 */
#include "state/MultipleSelectionModel.h"

#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "state/AudioLibraryItem.h"
#include "state/SearchQuery.h"
#include "state/SelectionTable.h"

namespace vexa
{

// tempTableName is built from tableId, so tableId must stay declared before it in the class.
MultipleSelectionModel::MultipleSelectionModel (TagsModel& tags, SelectionTable& selectionTable)
    : tempTableName (SelectionTable::namePrefix + tableId.toString()),
      tagsModel (tags),
      table (selectionTable)
{
    tagRoot = tagsModel.getRoot();

    if (tagRoot != nullptr)
    {
        tagRoot->addChangeListener (this);
        tagRoot->addListener (this);
    }
}

MultipleSelectionModel::~MultipleSelectionModel()
{
    if (tagRoot != nullptr)
    {
        tagRoot->removeChangeListener (this);
        tagRoot->removeListener (this);
    }
}

void MultipleSelectionModel::addItem (const std::shared_ptr<AudioLibraryItem>& item)
{
    // insert reports whether the id was new; a duplicate stops here, or its tags would be counted
    // twice.
    if (item == nullptr || ! selectedIds.insert (item->getListId()))
        return;

    for (const auto& tag : item->getTags())
        if (tag != nullptr)
            ++tagCounts[tag->getId()];

    tableInSync = false;
    sendChangeMessage();
}

void MultipleSelectionModel::removeItem (const std::shared_ptr<AudioLibraryItem>& item)
{
    if (item == nullptr)
        return;

    const int id = item->getListId();
    selectedIds.erase (id);

    for (const auto& tag : item->getTags())
        if (tag != nullptr)
            --tagCounts[tag->getId()];

    // One row is deleted from a table that is current, which spares a full rewrite. If that fails,
    // the table is marked out of date; one already out of date is left for the next sync.
    if (tableInSync && ! table.removeId (tempTableName, id))
        tableInSync = false;

    sendChangeMessage();
}

void MultipleSelectionModel::replaceSelection (const FileIdSet& ids)
{
    replaceSelection (FileIdSet (ids));
}

void MultipleSelectionModel::replaceSelection (FileIdSet&& ids)
{
    selectedIds = std::move (ids);
    tableInSync = false;
    recountTags();
}

bool MultipleSelectionModel::addItems (const FileIdSet& ids)
{
    auto united = selectedIds.unitedWith (ids);

    // A union that has not grown holds no new id: {1, 2} with {2} stays at 2, so nothing is
    // recounted or announced.
    if (united.size() <= selectedIds.size())
        return false;

    selectedIds = std::move (united);
    recountTags();
    tableInSync = false;
    sendChangeMessage();
    return true;
}

bool MultipleSelectionModel::keepOnly (const FileIdSet& ids)
{
    auto kept = selectedIds.intersectedWith (ids);

    // The intersection can only shrink: {1, 2, 3} with {2, 3, 9} gives 2 ids, while an equal size
    // means nothing was dropped.
    if (kept.size() >= selectedIds.size())
        return false;

    selectedIds = std::move (kept);
    recountTags();
    tableInSync = false;
    sendChangeMessage();
    return true;
}

void MultipleSelectionModel::clear()
{
    selectedIds.clear();
    tagCounts.clear();
    tableInSync = false;
    sendChangeMessage();
}

void MultipleSelectionModel::adjustTagCount (int tagId, int delta)
{
    tagCounts[tagId] += delta;
    sendChangeMessage();
}

void MultipleSelectionModel::recountTags()
{
    tagCounts = tagsModel.countFileTags (selectedIds);
    sendChangeMessage();
}

void MultipleSelectionModel::syncTempTable()
{
    tableInSync = table.writeIds (tempTableName, selectedIds);
}

void MultipleSelectionModel::syncTempTableIfSearched()
{
    // At 249 ids nothing is written even if the table is out of date; at 250 it is.
    if (isSearchedThroughTable() && ! tableInSync)
        syncTempTable();
}

void MultipleSelectionModel::syncTempTableFor (const SearchQuery& query)
{
    // Ids listed in the query itself make the table unnecessary, and another model's table name is
    // not this model's concern.
    if (query.multiSelectionOnly && query.selectedIds.empty() && query.tempTableName == tempTableName)
        syncTempTableIfSearched();
}

void MultipleSelectionModel::fillTempTableFromQuery (const SearchQuery& query)
{
    // selectedIds is not touched, so it must be set to the same result separately, and before this
    // call, because replaceSelection marks the table out of date.
    tableInSync = table.fillFromQuery (tempTableName, query);
}

bool MultipleSelectionModel::contains (const std::shared_ptr<AudioLibraryItem>& item) const
{
    return item != nullptr && selectedIds.count (item->getListId()) > 0;
}

void MultipleSelectionModel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    recountTags();
}

void MultipleSelectionModel::treeStructureChanged()
{
    recountTags();
}

} // namespace vexa
