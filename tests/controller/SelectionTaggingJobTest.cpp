/*
 * Checks that adding a tag to a large multi-selection, and removing it, keeps the database and the
 * models in step. Most tests go through TagActions, which runs the job and updates the models; one
 * runs AddTagToSelectionJob by hand and then calls applyToModels. The outcome is read from the
 * file_tags rows, from the selection's own tag counts and from a recount. Tag id 0 marks an
 * untagged file: it has to go when a real tag arrives and come back when the last one leaves.
 */
#include "controller/AddTagToSelectionJob.h"
#include "controller/RemoveTagFromSelectionJob.h"
#include "controller/SampleSelectionActions.h"
#include "controller/TagInstance.h"
#include "indexing/LibraryOperationHold.h"
#include "state/MultipleSelectionModel.h"
#include "state/SelectedSampleState.h"

namespace vexa
{
namespace
{
    using test::flushMessages;
    using test::queryText;
    using test::runMessageLoopUntil;

    struct SelectionTaggingJobTest : test::TagInstance
    {
        TagActions& tagActions() { return actions().getTagActions(); }
        MultipleSelectionModel& selection() { return *model().getMultipleSelectionModel(); }

        // Takes files with status 1 in generated order until the set holds count ids. A library
        // with too few of them gives a smaller set without complaint, so callers that need an
        // exact number must check the size.
        std::set<int> firstLocalIds (int count)
        {
            std::set<int> ids;
            for (const auto& f : generated.files)
                if ((int) ids.size() < count && f.status == 1)
                    ids.insert (f.id);
            return ids;
        }

        // Builds the inside of an SQL IN list: the ids 3, 5 and 8 become "3,5,8", and an empty set
        // gives an empty text.
        static std::string listOf (const std::set<int>& ids)
        {
            std::string text;
            for (auto id : ids)
                text += (text.empty() ? "" : ",") + std::to_string (id);
            return text;
        }

        int filesWithTag (int tagId, const std::set<int>& ids)
        {
            return queryInt ("SELECT COUNT(*) FROM file_tags WHERE tag_id = " + std::to_string (tagId)
                             + " AND file_id IN (" + listOf (ids) + ")");
        }

        // Joins file_tags to itself: u is the file's row for tag 0, r a row for a real tag of type
        // 0. DISTINCT is needed because a file with two such tags would otherwise count twice. The
        // result should be 0 after any tag change.
        int selectedFilesWithUntaggedAndARealTag (const std::set<int>& ids)
        {
            return queryInt ("SELECT COUNT(DISTINCT u.file_id) FROM file_tags u JOIN file_tags r ON r.file_id = u.file_id "
                             "JOIN tags t ON t.id = r.tag_id WHERE u.tag_id = 0 AND r.tag_id > 0 AND t.type = 0 "
                             "AND u.file_id IN (" + listOf (ids) + ")");
        }

        // A tag that no entry exists for counts as 0. The lookup uses find, so asking adds nothing
        // to the map.
        int selectionCount (int tagId)
        {
            const auto& counts = selection().getTagCounts();
            const auto found = counts.find (tagId);
            return found != counts.end() ? found->second : 0;
        }

        // A loaded row of the list among the ids, other than the one given.
        std::shared_ptr<AudioLibraryItem> loadedItemAmong (const std::set<int>& ids, int other)
        {
            // Rows that are not loaded have no cached item and are skipped; null means that no
            // loaded row qualifies.
            for (int row = 0; row < list().getTotalSize(); ++row)
                if (auto item = list().getCachedItem (list().getItem (row)->getListId()))
                    if (ids.count (item->getListId()) > 0 && item->getListId() != other)
                        return item;
            return nullptr;
        }
    };
}

TEST_F (SelectionTaggingJobTest, AThousandAndMoreFilesGetTheTagAndLoseItWithTrueCounts)
{
    const auto ids = firstLocalIds (1500);
    ASSERT_EQ (ids.size(), 1500u);
    selection().replaceSelection (FileIdSet (ids));

    // Loaded items and the selected sample follow the database.
    actions().getSearchService().getMatchingSamples (0, true, false);
    const auto& plain = firstFile ([] (auto& f) { return f.tags.empty() && f.status == 1; });
    // The untagged file must lie inside the selection, or the later checks on the selected sample
    // would prove nothing.
    ASSERT_EQ (ids.count (plain.id), 1u);
    auto selected = loadItem (plain.id);
    actions().getSampleSelection().selectItem (selected, false);
    // A second loaded item that is not the selected sample, so both kinds of update are checked.
    auto cached = loadedItemAmong (ids, plain.id);
    ASSERT_NE (cached, nullptr);

    const auto tag = tags->getTagForKeyword ("tom");
    // Files that already hold the tag must not be counted again. With 200 holders among the 1500,
    // adding the tag raises the count by 1300.
    const auto alreadyTagged = filesWithTag (tag->getId(), ids);
    const auto countBefore = selectionCount (tag->getId());

    tagActions().addTagToSelection (tag);

    EXPECT_EQ (window->services.overlay.shows, 1);
    EXPECT_EQ (filesWithTag (tag->getId(), ids), 1500);
    EXPECT_EQ (selectionCount (tag->getId()), countBefore + 1500 - alreadyTagged);
    EXPECT_EQ (selectedFilesWithUntaggedAndARealTag (ids), 0);
    EXPECT_EQ (countsDifferingFromARecount(), std::vector<std::string>());
    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);
    EXPECT_NE (std::find (cached->getTags().begin(), cached->getTags().end(), tag), cached->getTags().end());
    // Equality with a one-element list also shows that Untagged is gone from the item.
    EXPECT_EQ (selected->getTags(), std::vector<TagNode::Ptr> { tag });
    ASSERT_EQ (model().getSelectedSampleState()->getTags().size(), 1u);
    EXPECT_EQ (model().getSelectedSampleState()->getTags().front(), tag);
    EXPECT_FALSE (library->isLibraryOperationHeld());

    tagActions().removeTagFromSelection (tag);

    EXPECT_EQ (filesWithTag (tag->getId(), ids), 0);
    // Removal also strips the files that held the tag beforehand. With 200 such holders the add
    // gives +1300 and the removal -1500, so the count ends 200 below its start.
    EXPECT_EQ (selectionCount (tag->getId()), countBefore - alreadyTagged);
    EXPECT_EQ (countsDifferingFromARecount(), std::vector<std::string>());
    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);
    EXPECT_EQ (std::find (cached->getTags().begin(), cached->getTags().end(), tag), cached->getTags().end());
    ASSERT_EQ (selected->getTags().size(), 1u);
    EXPECT_TRUE (selected->getTags().front()->isUntagged());
    EXPECT_EQ (tagIdsOfFile (plain.id), std::vector<int> { 0 });
}

TEST_F (SelectionTaggingJobTest, AddingATagAnItemHoldsLeavesItsListAndCountsOnlyRealChanges)
{
    const auto tag = tags->getTagById (test::GeneratedLibrary::firstTagId);
    std::set<int> ids;
    int holding = 0;

    for (const auto& f : generated.files)
        if (f.status == 1 && ids.size() < 40)
        {
            ids.insert (f.id);
            holding += std::count (f.tags.begin(), f.tags.end(), tag->getId()) > 0 ? 1 : 0;
        }

    // Without at least one holder the test could not tell real changes from selected files.
    ASSERT_GT (holding, 0);
    selection().replaceSelection (FileIdSet (ids));
    const auto before = selectionCount (tag->getId());

    // Running the job by hand separates the two stages: runThread writes the database, and
    // applyToModels afterwards moves the selection's counts. If 7 of the 40 files hold the tag,
    // both must report 33 changes.
    AddTagToSelectionJob job (tag, model(), *dataService, *tags, *library, nullptr);
    ASSERT_TRUE (job.runThread());
    EXPECT_EQ (job.getNumChanged(), 40 - holding);
    job.applyToModels();
    EXPECT_EQ (selectionCount (tag->getId()), before + 40 - holding);
}

TEST_F (SelectionTaggingJobTest, AHundredThousandIdsWithManyUnknownOnesChangeOnlyTheRealFiles)
{
    std::set<int> ids;
    // The range reaches far past the generated files, so most ids name no file and must produce no
    // rows.
    for (int id = 1; id <= 100000; ++id)
        ids.insert (id);
    selection().replaceSelection (FileIdSet (ids));

    // A new tag starts without rows, so every row counted below comes from this job.
    const auto tag = tagActions().createUserTag ("Everything", TagNode::standardTag, false, false, false);
    ASSERT_NE (tag, nullptr);
    tagActions().addTagToSelection (tag);

    EXPECT_EQ (queryInt ("SELECT COUNT(*) FROM file_tags WHERE tag_id = " + std::to_string (tag->getId())),
               (int) generated.files.size());
    EXPECT_EQ (selectionCount (tag->getId()), (int) generated.files.size());
    EXPECT_EQ (countsDifferingFromARecount(), std::vector<std::string>());

    tagActions().removeTagFromSelection (tag);
    EXPECT_EQ (queryInt ("SELECT COUNT(*) FROM file_tags WHERE tag_id = " + std::to_string (tag->getId())), 0);
    EXPECT_EQ (filesWithoutATagOrUntagged(), 0);
    EXPECT_EQ (countsDifferingFromARecount(), std::vector<std::string>());
}

TEST_F (SelectionTaggingJobTest, TheJobWaitsWhileAnotherLibraryOperationHoldsTheFlag)
{
    const auto ids = firstLocalIds (300);
    selection().replaceSelection (FileIdSet (ids));
    const auto tag = tags->getTagForKeyword ("clap");

    ASSERT_TRUE (library->tryAcquireLibraryOperation());
    // Stays -1 if the timer callback never runs, which makes the comparison below fail.
    int rowsWhileHeld = -1;
    juce::String titleWhileHeld;

    // Another operation ends a little later; until then the job must not write.
    juce::Timer::callAfterDelay (400, [&]
    {
        // Both values are read before the release, because the waiting job may start writing as
        // soon as the flag is free.
        rowsWhileHeld = filesWithTag (tag->getId(), ids);
        titleWhileHeld = window->services.overlay.getTitle();
        library->releaseLibraryOperation();
    });

    // The callback needs the message thread, which is busy here, so this count is taken before
    // either the callback or the job runs.
    const auto alreadyTagged = filesWithTag (tag->getId(), ids);
    tagActions().addTagToSelection (tag);

    EXPECT_EQ (rowsWhileHeld, alreadyTagged);
    EXPECT_EQ (titleWhileHeld, LibraryOperationHold::waitingTitle);
    EXPECT_EQ (filesWithTag (tag->getId(), ids), 300);
    EXPECT_FALSE (library->isLibraryOperationHeld());
}

} // namespace vexa
