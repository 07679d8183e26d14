#include "database/DatabaseSelectionTable.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "state/AudioLibraryItem.h"
#include "state/MultipleSelectionModel.h"
#include "support/ChangeCounter.h"
#include "support/DatabaseTestHelpers.h"
#include "support/RecordingSelectionTable.h"
#include "support/TestHelpers.h"
#include "platform/MainLog.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    struct MultipleSelectionModelTest : ::testing::Test
    {
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<TagsModel> tagsModel;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        juce::SharedResourcePointer<LocalDataService> dataService;
        // Depends on dataService above it, as the tags below depend on tagsModel; the declaration
        // order has to keep it that way.
        DatabaseSelectionTable selectionTable { *dataService };
        TagNode::Ptr kick = tagsModel->createTag (2, "Kick", -1, 0, TagNode::standardTag, 2);
        TagNode::Ptr dry = tagsModel->createTag (3, "Dry", -1, 0, TagNode::standardTag, 3);

        // Records each tag both on the item and in tagsModel under the file id, so a step-by-step
        // count and a fresh recount start from the same facts.
        std::shared_ptr<AudioLibraryItem> item (int id, std::vector<TagNode::Ptr> tags)
        {
            auto made = std::make_shared<AudioLibraryItem> (*favourites, id, "sample " + juce::String (id));
            for (auto& t : tags)
            {
                made->addTag (t, false);
                tagsModel->appendFileTag (id, t->getId());
            }
            return made;
        }
    };
}

TEST_F (MultipleSelectionModelTest, AnItemAddedTwiceCountsItsTagsOnce)
{
    MultipleSelectionModel selection { *tagsModel, selectionTable };
    test::ChangeCounter changes (selection);
    const auto a = item (1, { kick, dry });

    selection.addItem (a);
    selection.addItem (a);

    EXPECT_EQ (selection.getNumSelected(), 1);
    EXPECT_EQ (selection.getTagCounts(), (std::map<int, int> { { 2, 1 }, { 3, 1 } }));
    EXPECT_TRUE (selection.contains (a));
    // Both calls together lead to a single change message.
    EXPECT_EQ (changes.settle(), 1);
}

TEST_F (MultipleSelectionModelTest, RemovingAnUnselectedItemLowersCountsUntilATagTreeChangeRecounts)
{
    MultipleSelectionModel selection { *tagsModel, selectionTable };
    selection.addItem (item (1, { kick }));
    selection.removeItem (item (2, { kick, dry }));

    EXPECT_EQ (selection.getNumSelected(), 1);
    // Removal subtracts the item's tags without looking at membership: Kick goes from 1 to 0 and
    // Dry from 0 to -1. Entries that reach 0 stay in the map.
    EXPECT_EQ (selection.getTagCounts(), (std::map<int, int> { { 2, 0 }, { 3, -1 } }));

    tagsModel->sendTreeStructureChanged();
    // The recount looks only at selected item 1, so Kick is back at 1 and Dry has no entry at all.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return selection.getTagCounts() == std::map<int, int> { { 2, 1 } }; }));
}

TEST_F (MultipleSelectionModelTest, KeepingOnlySomeIdsReportsWhetherTheSelectionShrank)
{
    MultipleSelectionModel selection { *tagsModel, selectionTable };
    selection.replaceSelection ({ 1, 2, 3 });
    test::ChangeCounter changes (selection);
    // Drains the message from replaceSelection, so the counts below start from zero.
    changes.settle();
    changes.reset();

    EXPECT_FALSE (selection.keepOnly ({ 1, 2, 3, 4 }));
    EXPECT_EQ (changes.settle(), 0);

    EXPECT_FALSE (selection.addItems ({ 2, 3 }));
    // Id 3 is already selected, but 5 is new, and one new id is enough for true.
    EXPECT_TRUE (selection.addItems ({ 3, 5 }));
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), (std::set<int> { 1, 2, 3, 5 }));
    EXPECT_EQ (changes.settle(), 1);

    EXPECT_TRUE (selection.keepOnly ({ 7, 8 }));
    EXPECT_TRUE (selection.isEmpty());
    // The counter adds up: one message from the second addItems, one from this keepOnly. The calls
    // that returned false sent none.
    EXPECT_EQ (changes.settle(), 2);
}

TEST_F (MultipleSelectionModelTest, ALargeSelectionKeepsItsTableInStepWhenOneItemLeaves)
{
    test::TempFolder folder;
    const auto databaseFile = folder / "vexa.db3";
    ASSERT_TRUE (dataService->open (databaseFile, true));

    MultipleSelectionModel selection { *tagsModel, selectionTable };
    MultipleSelectionModel other { *tagsModel, selectionTable };
    const auto& name = selection.getTempTableName();
    EXPECT_TRUE (LocalSearchService::isSelectionTableName (name)) << name;
    // Each model needs its own table name, or two selections would overwrite each other's rows in
    // the same database.
    EXPECT_NE (name, other.getTempTableName());

    std::set<int> ids;
    for (int id = 1; id <= MultipleSelectionModel::tableThreshold; ++id)
        ids.insert (id);

    selection.replaceSelection (FileIdSet (ids));
    EXPECT_TRUE (selection.needsTableSync());
    selection.syncTempTable();
    EXPECT_FALSE (selection.needsTableSync());

    // A freshly made item is enough, because items are matched by id and not by pointer. Its row
    // is deleted directly, which spares rewriting the whole table.
    selection.removeItem (item (7, {}));
    EXPECT_FALSE (selection.needsTableSync());
    EXPECT_EQ (selection.getNumSelected(), MultipleSelectionModel::tableThreshold - 1);
    // Looks into the database as well, since the flag alone does not show what the table holds.
    EXPECT_EQ (test::queryText (databaseFile, ("SELECT count(*) FROM `" + name + "` WHERE id = 7").toStdString()), "0");
    EXPECT_EQ (test::queryText (databaseFile, ("SELECT count(*) FROM `" + name + "`").toStdString()),
               std::to_string (MultipleSelectionModel::tableThreshold - 1));

    selection.addItem (item (7, {}));
    // Unlike a removal, adding an item is not carried over to the table at once; it waits for the
    // next sync.
    EXPECT_TRUE (selection.needsTableSync());
}

TEST_F (MultipleSelectionModelTest, TheTableIsWrittenOnlyWhenSearchesReadItAndItIsOutOfDate)
{
    test::RecordingSelectionTable table;
    MultipleSelectionModel selection { *tagsModel, table };

    std::set<int> ids;
    // Stops one short of the threshold, so no table is needed yet; the item added below brings the
    // selection exactly to it.
    for (int id = 1; id < MultipleSelectionModel::tableThreshold; ++id)
        ids.insert (id);

    selection.replaceSelection (FileIdSet (ids));
    selection.syncTempTableIfSearched();
    EXPECT_EQ (table.writes, 0);

    selection.addItem (item (MultipleSelectionModel::tableThreshold, {}));
    selection.syncTempTableIfSearched();
    // Repeated on purpose: the table is already up to date, so the write count must stay at 1.
    selection.syncTempTableIfSearched();
    EXPECT_EQ (table.writes, 1);
    EXPECT_EQ (table.ids, selection.getSelectedIds());

    // Id 1000 has to be new to the selection, so this relies on tableThreshold being below 1000.
    selection.addItem (item (1000, {}));
    selection.syncTempTableIfSearched();
    EXPECT_EQ (table.writes, 2);
    EXPECT_EQ (table.ids.count (1000), 1u);
}

} // namespace vexa
