#pragma once

#include "state/FileIdSet.h"
#include "state/TreeStructureListener.h"

#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class SelectionTable;
class TagNode;
class TagsModel;
struct SearchQuery;

// The samples marked together in one plug-in instance's result table: their
// ids, how many of them carry each tag, and the database table that mirrors
// the ids for searches over large selections. Message thread only.
// Given the tags model (the tags of each file) and the selection's table.
class MultipleSelectionModel : public juce::ChangeBroadcaster,
                               public juce::ChangeListener,
                               public TreeStructureListener
{
public:
    // From this many ids on, searches join the selection's table instead of
    // listing the ids.
    static constexpr int tableThreshold = 250;

    MultipleSelectionModel (TagsModel& tagsModel, SelectionTable& table);
    ~MultipleSelectionModel() override;

    void addItem (const std::shared_ptr<AudioLibraryItem>& item);
    void removeItem (const std::shared_ptr<AudioLibraryItem>& item);
    void replaceSelection (const FileIdSet& ids);
    void replaceSelection (FileIdSet&& ids);
    bool addItems (const FileIdSet& ids);
    bool keepOnly (const FileIdSet& ids);
    void clear();
    void adjustTagCount (int tagId, int delta);
    void recountTags();

    // "temp_" and the model's 32 hex digits; the same for its whole life.
    const juce::String& getTempTableName() const noexcept { return tempTableName; }
    // Writes the ids to the table. A table whose write failed stays marked
    // out of date, so it is written again before a search relies on it.
    void syncTempTable();
    // Searches join the table from tableThreshold ids on: writes it then,
    // when it is out of date.
    void syncTempTableIfSearched();
    // The same, for a query that reads the table (one showing the selection
    // only); any other query leaves it as it is.
    void syncTempTableFor (const SearchQuery& query);
    bool isSearchedThroughTable() const noexcept { return getNumSelected() >= tableThreshold; }
    void fillTempTableFromQuery (const SearchQuery& query);

    const FileIdSet& getSelectedIds() const noexcept { return selectedIds; }
    int getNumSelected() const noexcept { return (int) selectedIds.size(); }
    bool isEmpty() const noexcept { return selectedIds.empty(); }
    bool contains (const std::shared_ptr<AudioLibraryItem>& item) const;
    bool isEverythingSelected() const noexcept { return (int) selectedIds.size() == resultSize; }
    bool needsTableSync() const noexcept { return ! tableInSync; }
    const std::map<int, int>& getTagCounts() const noexcept { return tagCounts; }
    void setResultSize (int size) noexcept { resultSize = size; }
    int getResultSize() const noexcept { return resultSize; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void treeStructureChanged() override;

private:
    FileIdSet selectedIds;
    std::map<int, int> tagCounts;
    int resultSize = 0;
    juce::Uuid tableId;
    juce::String tempTableName;
    bool tableInSync = false;
    TagsModel& tagsModel;
    SelectionTable& table;
    std::shared_ptr<TagNode> tagRoot;

    JUCE_DECLARE_NON_COPYABLE (MultipleSelectionModel)
};

} // namespace vexa
