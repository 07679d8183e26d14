/*
 * These tests run the full reset and the database export on a seeded library. The reset tests
 * redirect the database to a second folder before the instance starts, then check that cancelling
 * leaves everything alone and that confirming replaces the database, settings and lists in every
 * running instance. The export test works on the plain seeded instance and reads the notice its
 * editor shows.
 */
#include "controller/MaintenanceActions.h"
#include "controller/SeededInstance.h"
#include "controller/SharedLifecycle.h"
#include "database/LocalSearchService.h"
#include "state/SettingsState.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
// The seeded library, with its database redirected to a folder of the user's.
struct ResetTest : SeededInstance
{
    // It belongs to the derived fixture and therefore still exists while SeededInstance::TearDown
    // runs with the database inside it.
    TempFolder usersFolder;

    void SetUp() override
    {
        // The redirection has to be on disk before SeededInstance::SetUp, which then works with
        // the redirected path. The check in between stops the test if the path was not picked up.
        getDataFolder().getChildFile ("config").createDirectory();
        getDataFolder().getChildFile ("config/userDbLocation").replaceWithText (usersFolder.get().getFullPathName());
        ASSERT_EQ (getDatabaseFile(), usersFolder / "vexa.db3");
        SeededInstance::SetUp();
    }

    void TearDown() override
    {
        // The instance goes first, while the redirection still points to its database. Then the
        // file and the shared settings are cleared, so the next test starts without either.
        SeededInstance::TearDown();
        getDataFolder().getChildFile ("config/userDbLocation").deleteFile();
        settings->getState().removeAllProperties (nullptr);
    }

    juce::SharedResourcePointer<SettingsState> settings;
};
} // namespace

TEST_F (ResetTest, CancelChangesNothing)
{
    actions().loadData();
    const auto sources = library->getSources().size();
    ASSERT_GT (sources, 0u);

    // The argument is the answer to the question: false is cancel, true goes through with the
    // reset.
    actions().getMaintenanceActions().resetEverything (false);
    EXPECT_EQ (library->getSources().size(), sources);
    EXPECT_TRUE ((usersFolder / "vexa.db3").existsAsFile());
    EXPECT_TRUE (actions().getSearchService().isOpen());
}

TEST_F (ResetTest, EveryInstanceEndsOnAFreshDatabaseAndTheRedirectedOneIsResetToo)
{
    // A second instance shares the library and the data service, so the reset has to empty its
    // list and reopen its search as well.
    auto second = startInstance();
    ASSERT_NE (second, nullptr);
    actions().loadData();
    controllerOf (*second).loadData();
    ASSERT_GT (list().getTotalSize(), 0);
    ASSERT_GT (controllerOf (*second).getSampleList().getTotalSize(), 0);

    settings->autoPlay = ! settings->autoPlay.get();
    settings->save();
    (usersFolder / "my notes.txt").replaceWithText ("mine");
    // The default is read from a newly built SettingsState, so the test does not repeat its value.
    const auto defaultAutoPlay = [] { SettingsState fresh; return fresh.autoPlay.get(); };

    const auto started = juce::Time::getMillisecondCounter();
    actions().getMaintenanceActions().resetEverything (true);
    // The difference is unsigned, so it stays right even if the counter wraps between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);

    // The redirection went with the data folder; the user's folder keeps the rest.
    EXPECT_EQ (getDatabaseFile(), getDataFolder().getChildFile ("vexa.db3"));
    EXPECT_FALSE ((usersFolder / "vexa.db3").exists());
    EXPECT_TRUE ((usersFolder / "my notes.txt").existsAsFile());
    EXPECT_TRUE (getDatabaseFile().existsAsFile());
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM filesources"), "0");
    EXPECT_EQ (dataService->getDatabasePath(), getDatabaseFile());

    EXPECT_TRUE (library->getSources().empty());
    EXPECT_EQ (settings->autoPlay.get(), defaultAutoPlay());

    for (auto* instance : { &actions(), &controllerOf (*second) })
    {
        EXPECT_FALSE (instance->isStartingUp());
        EXPECT_TRUE (instance->getSearchService().isOpen());
        EXPECT_EQ (instance->getSampleList().getTotalSize(), 0);
        EXPECT_TRUE (instance->getModel().isDataLoaded());
    }

    second.reset();
}

TEST_F (ResetTest, TheQuestionNeedsAnEditor)
{
    // No editor is open to put the question to, so nothing may be reset.
    actions().getMaintenanceActions().askResetEverything();
    EXPECT_TRUE ((usersFolder / "vexa.db3").existsAsFile());
}

TEST_F (SeededInstance, TheExportRunsAsAJobAndEndsOnItsNotice)
{
    openEditor();
    actions().loadData();
    actions().getMaintenanceActions().exportDatabase();

    // The notice is read directly after the call, without running messages here, so the job has to
    // be finished when exportDatabase returns.
    EXPECT_EQ (editor->services.overlay.getTitle(), "Database and Settings exported");
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    EXPECT_TRUE (editor->services.overlay.body.startsWith ("ZIP file created at " + documents.getFullPathName() + "\n\n"));
    EXPECT_TRUE (editor->services.overlay.isShowing());
    EXPECT_TRUE (DatabaseExport::archiveFile (juce::Time::getCurrentTime()).existsAsFile());
    DatabaseExport::archiveFile (juce::Time::getCurrentTime()).deleteFile();
}

} // namespace vexa
