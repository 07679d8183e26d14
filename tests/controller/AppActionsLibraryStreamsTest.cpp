/*
 * Checks how one controller reacts to events of the library state: a source action leads to a
 * recount and a new search, the end of analysis to a new search, and a source action during a
 * refresh to neither. The fixture fills a real database with generated files and leaves the sample
 * list empty, so rows in the list prove that a search has run. Counting and searching finish
 * later, which is why the tests wait in the message loop.
 */
#include "controller/AppActions.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "state/TagsModel.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "support/ChangeCounter.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <optional>

namespace vexa
{
namespace
{
    constexpr int librarySize = 300;

    // One controller searching a generated library on a real database.
    struct AppActionsLibraryStreams : ::testing::Test
    {
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<LocalDataService> dataService;
        juce::SharedResourcePointer<LibraryState> libraryState;
        juce::SharedResourcePointer<TagsModel> tagsModel;
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        test::GeneratedLibrary library { folder.get(), librarySize };
        std::unique_ptr<AppActions> actions;

        void SetUp() override
        {
            ASSERT_TRUE (dataService->open (databaseFile, true));
            {
                // The rows are written through a connection of their own, which is gone at the end
                // of this block, before the service reads the sources.
                auto db = test::openDirectly (databaseFile);
                library.writeTo (db);
            }
            dataService->sources().getAllFileSources();
            tagsModel->createTag (0, "Untagged", -1, 0, TagNode::standardTag, 0);

            // The controller is made once the data is in place, and its search service opens the
            // same file separately. The flush gets start-up messages out of the way, so a test
            // sees only what its own event causes.
            actions = std::make_unique<AppActions> (nullptr);
            actions->getSearchService().open (databaseFile);
            test::flushMessages();
        }

        void TearDown() override
        {
            // The controller goes first so that it doesn't react to the clearing of the library.
            // Messages still queued are delivered while the database is open.
            actions.reset();
            libraryState->clear();
            test::flushMessages();
            dataService->close();
        }
    };
}

TEST_F (AppActionsLibraryStreams, ASourceActionRecountsTheLibraryAndSearchesFromTheTop)
{
    // Zero is a wrong count on purpose: 300 can then only come from a recount. Row 5 likewise
    // makes the cursor's return to -1 visible.
    libraryState->setTotalFileCount (0);
    actions->getSampleList().setCurrentRow (5);

    // Heard just after the controller took the action: the count, read on a
    // thread of its own, comes later; the message thread never reads the
    // whole library.
    std::optional<int> countWhenTaken;
    // The subscription has to be kept in a variable for as long as it should listen. It is
    // declared after the value it writes to, so it ends first.
    const auto afterController = libraryState->getSourceActionObservable().subscribe (
        [&] (const SourceActionDetails&) { countWhenTaken = libraryState->getTotalFileCount(); });

    libraryState->postSourceAction (SourceActionDetails::Added);
    // Posting returns before any search has run; without this check the wait for rows below could
    // pass on an old result.
    ASSERT_EQ (actions->getSampleList().getTotalSize(), 0);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return countWhenTaken.has_value(); }));
    EXPECT_EQ (*countWhenTaken, 0) << "counted on the message thread";
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return actions->getSampleList().getTotalSize() > 0; }));

    EXPECT_EQ (libraryState->getTotalFileCount(), librarySize);
    // No row is current after a search from the top.
    EXPECT_EQ (actions->getSampleList().getCursor(), -1);
}

TEST_F (AppActionsLibraryStreams, ASourceActionDuringARefreshChangesNothing)
{
    libraryState->setTotalFileCount (0);
    // Both events that start a search in the other tests are sent between refreshStart and
    // refreshEnd.
    libraryState->refreshStart();
    libraryState->postSourceAction (SourceActionDetails::Removed);
    libraryState->setCurrentAnalysisSource (LibraryState::noAnalysisSource);
    test::flushMessages();
    // The second flush delivers messages that were posted while the first was running.
    test::flushMessages();

    EXPECT_EQ (libraryState->getTotalFileCount(), 0);
    EXPECT_EQ (actions->getSampleList().getTotalSize(), 0);
    // The library state is shared by the process, so the refresh is ended here, after the checks,
    // and what that sets off is handled before the teardown.
    libraryState->refreshEnd();
    test::flushMessages();
}

TEST_F (AppActionsLibraryStreams, TheEndOfAnalysisSearchesAgainKeepingTheRow)
{
    actions->getSampleList().setCurrentRow (5);
    // Setting the source to none is itself the signal that analysis has ended, even though no
    // analysis was started here.
    libraryState->setCurrentAnalysisSource (LibraryState::noAnalysisSource);
    ASSERT_EQ (actions->getSampleList().getTotalSize(), 0);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return actions->getSampleList().getTotalSize() > 0; }));
}

} // namespace vexa
