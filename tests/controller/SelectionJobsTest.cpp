/*
 * Checks the bulk edits that SelectionJobs makes to a multi-selection: tempo, loop, key and
 * favourites. The fixture writes six sample rows into a fresh database, caches only the first
 * three in the list model and selects all six, so a test can tell a database write from the update
 * of a loaded item. The runner passed to SelectionJobs carries out a job to its end inside the
 * call and then flushes messages, so expectations can follow the call directly. Two tests hold the
 * library flag themselves and change the selection while the job is waiting.
 */
#include "controller/SelectionJobs.h"
#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "support/ChangeCounter.h"
#include "support/DatabaseTestHelpers.h"
#include "support/FakeOverlay.h"
#include "support/FixtureRows.h"
#include "support/ModelServicesForTests.h"
#include "support/RecordingSelectionTable.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
// Keeps every body text a job showed.
struct BodyRecordingOverlay : FakeOverlay
{
    juce::StringArray bodies;

    void setBodyText (const juce::String& text) override
    {
        FakeOverlay::setBodyText (text);

        // Empty texts still reach the base overlay but are not recorded, so the indexes used in
        // the tests count only real status messages.
        if (text.isNotEmpty())
            bodies.add (text);
    }
};

// Gives the jobs the recording overlay and counts how often they stop and restart the analysis;
// one job is expected to do each exactly once.
struct JobController : LongRunningAction::Controller
{
    BodyRecordingOverlay overlay;
    int stops = 0, restarts = 0;
    ThreadWithModal::Overlay* getModals() override { return &overlay; }
    void stopAnalysis() override { ++stops; }
    void runAnalysisIfRequired() override { ++restarts; }
};

class SelectionJobsTest : public ::testing::Test
{
protected:
    static constexpr int files = 6;

    // The data folder is emptied before the open, so no rows from an earlier test remain. The rows
    // go in through a separate direct connection whose block ends before the analysis service
    // opens the same file.
    SelectionJobsTest()
    {
        getDataFolder().deleteRecursively();
        EXPECT_TRUE (data.open (getDatabaseFile(), true));
        {
            auto db = openDirectly (getDatabaseFile());
            FixtureRows rows (db);
            const auto source = rows.addSource ("Drums", folder.get());

            // Files 1..5 are analysed, 2 seconds long at 100 BPM; file 6 has no length yet.
            for (int id = 1; id <= files; ++id)
            {
                FixtureRows::File file;
                file.id = id;
                // File 2 alone carries F#m and the others Am, so a key read from a name gives two
                // different results.
                file.name = "Kick " + juce::String (id) + (id == 2 ? " F#m.wav" : " Am.wav");
                file.sourceId = source;
                rows.addUntaggedFile (file);

                // Row 6 gets tempo 0.0 and length 0, which makes it the case for the fallback
                // tempo of a reset.
                rows.addSampleMeta (id, id < files ? 100.0 : 0.0, 0, id < files ? 2000 : 0, false);
            }
        }

        analysis.open (getDatabaseFile(), false);
        model.createFreshState();

        // The list has loaded files 1 to 3.
        for (int id = 1; id <= 3; ++id)
        {
            // The display name leaves the key out while the path includes it, so reading a key
            // needs the file name and not the name shown.
            auto item = list.getOrCreateCachedItem (id, "Kick " + juce::String (id),
                                                    folder / (id == 2 ? "Kick 2 F#m.wav" : "Kick " + juce::String (id) + " Am.wav"),
                                                    1, 0, 0, {}, {});
            item->setTempo (100.0);
        }

        // Ids 4 to 6 are selected without being cached: jobs must write them to the database
        // though no item exists to update.
        selection.addItems ({ 1, 2, 3, 4, 5, 6 });
    }

    // Both services close before the folder goes, because an open database file cannot be deleted
    // on every platform. The favourites model is shared and may outlive this fixture, so it is
    // cleared to keep its ids out of the next test.
    ~SelectionJobsTest() override
    {
        analysis.close();
        data.close();
        getDataFolder().deleteRecursively();
        favourites->clear();
    }

    // Reads one column straight from the database as text, which is why the tests compare with
    // "50.0" and not 50. The column name becomes part of the SQL, so pass only a literal one.
    std::string stored (const juce::String& column, int id)
    {
        return queryText (getDatabaseFile(), "SELECT " + column.toStdString() + " FROM sample_meta WHERE id = "
                                                 + std::to_string (id));
    }

    TempFolder folder;
    ModelServicesForTests shared;
    // The jobs and the model use this object, while the analysis service is built on
    // sharedLibrary; the tests that hold the library flag take and release it here.
    LibraryState library;
    LocalDataService data;
    juce::SharedResourcePointer<LocalDataService> sharedWriter;
    juce::SharedResourcePointer<LibraryState> sharedLibrary;
    juce::SharedResourcePointer<MainLog> sharedLog;
    AnalysisDataService analysis { *sharedWriter, *sharedLibrary, *sharedLog };
    juce::SharedResourcePointer<FavouritesModel> favourites;
    RecordingSelectionTable table;
    test::ListServices listServices;
    SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
    MultipleSelectionModel selection { *shared.tags, table };
    VexaModel model { ModelServices { *shared.log, library, *shared.tags, *favourites, *shared.account, shared.noLibrary },
                      &list, &selection };
    JobController controller;
    juce::StringArray titles;
    // A reference into the controller's overlay, so the controller has to be declared before it.
    juce::StringArray& statuses = controller.overlay.bodies;
    // Declared last because its services refer to the members above: members are built in
    // declaration order and destroyed in reverse.
    SelectionJobs jobs { SelectionJobs::Services {
        model, selection, list, *favourites, library, data, *shared.log,
        [this] (const juce::String& title, LongRunningAction::Job job) {
            titles.add (title);
            LongRunningAction action (std::move (job), &controller, title, false, false);
            action.runThread();
            // Delivers what the job posted to the message thread, so the models have settled
            // before the call returns to the test.
            flushMessages();
            return true;
        },
        &analysis } };
};
} // namespace

TEST_F (SelectionJobsTest, TempoEditsWriteEveryFileAndUpdateOnlyTheCachedItems)
{
    jobs.halveBpmForSelection();
    EXPECT_EQ (titles, juce::StringArray ("Please Wait"));
    EXPECT_EQ (statuses, juce::StringArray ("Halve BPM for 6 samples"));
    EXPECT_EQ (stored ("tempo", 5), "50.0");
    EXPECT_DOUBLE_EQ (list.getCachedItem (1)->getTempo(), 50.0);
    // An edit must not load items: file 4 was written but stays out of the cache.
    EXPECT_EQ (list.getCachedItem (4), nullptr);
    EXPECT_EQ (controller.stops, 1);
    EXPECT_EQ (controller.restarts, 1);

    // From 50 the two doublings give 100 and then 200. The halving left status 0, so the second
    // doubling is status 2.
    jobs.doubleBpmForSelection();
    jobs.doubleBpmForSelection();
    EXPECT_EQ (statuses[2], "Double BPM for 6 samples");
    EXPECT_EQ (stored ("tempo", 4), "200.0");
    EXPECT_DOUBLE_EQ (list.getCachedItem (3)->getTempo(), 200.0);

    jobs.setBpmForSelection (87.5);
    EXPECT_EQ (stored ("tempo", 2), "87.5");
    EXPECT_DOUBLE_EQ (list.getCachedItem (2)->getTempo(), 87.5);
    EXPECT_FALSE (library.isLibraryOperationHeld());
}

TEST_F (SelectionJobsTest, AResetTempoComesFromTheLengthAndIs120WithoutOne)
{
    jobs.resetBpmForSelection();

    // 2000 ms is four beats at 120 BPM.
    EXPECT_EQ (stored ("tempo", 1), "120.0");
    EXPECT_DOUBLE_EQ (list.getCachedItem (1)->getTempo(), 120.0);
    // File 6 has length 0, so no tempo can be derived and the reset stores 120.
    EXPECT_EQ (stored ("tempo", 6), "120.0");

    // The expected tempos fit whole beats into the length: 8000 ms at 120 BPM is 16 beats, 3200 ms
    // at 150 is 8, and 1000 ms at 120 is 2. Zero and negative lengths give 120.
    EXPECT_DOUBLE_EQ (SelectionJobs::tempoFromLength (2000.0), 120.0);
    EXPECT_DOUBLE_EQ (SelectionJobs::tempoFromLength (8000.0), 120.0);
    EXPECT_DOUBLE_EQ (SelectionJobs::tempoFromLength (3200.0), 150.0);
    EXPECT_DOUBLE_EQ (SelectionJobs::tempoFromLength (1000.0), 120.0);
    EXPECT_DOUBLE_EQ (SelectionJobs::tempoFromLength (0.0), 120.0);
    EXPECT_DOUBLE_EQ (SelectionJobs::tempoFromLength (-5.0), 120.0);
}

TEST_F (SelectionJobsTest, LoopAndKeyGoToEveryFileAndTheSelectedSampleFollows)
{
    // Selected before the edits, so the selected-sample state has to follow them along with the
    // cached item.
    model.selectItem (list.getCachedItem (2));

    jobs.setLoopForSelection (true);
    EXPECT_EQ (statuses.getReference (0), "Set loop for 6 samples");
    EXPECT_EQ (stored ("loop", 5), "1");
    EXPECT_TRUE (list.getCachedItem (2)->isLoop());
    EXPECT_TRUE (model.getSelectedSampleState()->loop.get());

    jobs.setKeyForSelection (11);
    EXPECT_EQ (statuses.getReference (1), "Set key for 6 samples");
    EXPECT_EQ (stored ("key", 4), "11");
    EXPECT_EQ (list.getCachedItem (3)->getKey(), 11);
    EXPECT_EQ (model.getSelectedSampleState()->sampleKey.get(), 11);
}

TEST_F (SelectionJobsTest, KeysAreReadAgainFromTheNamesOfTheCachedFilesOnly)
{
    // Gives all six files the same known key first; a file that still has 5 after the rescan was
    // not touched by it.
    jobs.setKeyForSelection (5);
    ASSERT_TRUE (model.getSelectedItem() == nullptr);

    jobs.rescanKeysForSelection();
    EXPECT_EQ (titles[1], "Resetting keys");
    // The status counts the whole selection, although only the three cached files get a new key.
    EXPECT_EQ (statuses[1], "Reset key for 6 samples");

    // A min is 30, F# min 21; files 4 to 6 are not in the cache.
    EXPECT_EQ (list.getCachedItem (1)->getKey(), 30);
    EXPECT_EQ (list.getCachedItem (2)->getKey(), 21);
    EXPECT_EQ (stored ("key", 1), "30");
    EXPECT_EQ (stored ("key", 2), "21");
    EXPECT_EQ (stored ("key", 4), "5");
}

TEST_F (SelectionJobsTest, FavouritesChangeWithOneMessageAndLeaveTheFilterAlone)
{
    ChangeCounter counter (*favourites);
    jobs.favouriteSelection();
    EXPECT_EQ (favourites->size(), files);
    // The ids run from 1 to 6, so the last one added equals the file count.
    EXPECT_EQ (favourites->getLastChangedId(), files);
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM favourites"), "6");
    EXPECT_FALSE (model.getSearchFilterState()->onlyShowFavouriteSounds.get());
    // Six added ids must reach listeners as a single change message, not one for each file.
    EXPECT_EQ (counter.settle(), 1);

    jobs.unfavouriteSelection();
    EXPECT_TRUE (favourites->isEmpty());
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM favourites"), "0");
}

TEST_F (SelectionJobsTest, AJobWaitsForTheLibraryFlagItDoesNotHoldAndKeepsTheIdsItStartedWith)
{
    // The test holds the flag itself, so the job has to wait. Both timers fire while it waits, and
    // the selection changes at 100 ms, before the release at 300 ms.
    ASSERT_TRUE (library.tryAcquireLibraryOperation());
    // While the job waits the user changes the selection.
    juce::Timer::callAfterDelay (100, [this] { selection.replaceSelection ({ 1 }); });
    juce::Timer::callAfterDelay (300, [this] { library.releaseLibraryOperation(); });

    jobs.setBpmForSelection (90.0);
    // Proves the selection really shrank to one id during the wait, so six written rows can only
    // come from the ids taken at the start.
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> { 1 });
    EXPECT_EQ (controller.overlay.getTitle(), "Waiting for Library operation to finish in other instance.");

    for (int id = 1; id <= files; ++id)
        EXPECT_EQ (stored ("tempo", id), "90.0") << id;

    EXPECT_FALSE (library.isLibraryOperationHeld());
}

TEST_F (SelectionJobsTest, FavouritesFollowTheIdsWrittenWhenTheSelectionChangesWhileTheJobWaits)
{
    ASSERT_TRUE (library.tryAcquireLibraryOperation());
    juce::Timer::callAfterDelay (100, [this] { selection.replaceSelection ({ 1 }); });
    juce::Timer::callAfterDelay (300, [this] { library.releaseLibraryOperation(); });

    jobs.favouriteSelection();
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> { 1 });
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM favourites"), "6");
    EXPECT_EQ (favourites->size(), files);

    for (int id = 1; id <= files; ++id)
        EXPECT_TRUE (favourites->contains (id)) << id;

    // The other way: the job starts on one sample and the selection grows.
    ASSERT_TRUE (library.tryAcquireLibraryOperation());
    juce::Timer::callAfterDelay (100, [this] { selection.replaceSelection ({ 1, 2, 3, 4, 5, 6 }); });
    juce::Timer::callAfterDelay (300, [this] { library.releaseLibraryOperation(); });

    // The job starts with only id 1 selected, so one favourite goes and five stay, even though all
    // six are selected by the time it runs.
    jobs.unfavouriteSelection();
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT count(*) FROM favourites"), "5");
    EXPECT_EQ (favourites->size(), files - 1);
    EXPECT_FALSE (favourites->contains (1));
}

TEST_F (SelectionJobsTest, TogglingTheSelectedSampleTwiceLeavesTheSelectionAsItWas)
{
    // No sample is selected yet, so the toggle must leave the six ids alone.
    jobs.toggleSelectedInMultiSelection();
    EXPECT_EQ (selection.getSelectedIds().size(), 6u);

    // Id 9 is outside the selection, so the first toggle adds it and the second takes it out
    // again.
    auto item = std::make_shared<AudioLibraryItem> (*listServices.favourites, 9, "Nine", folder / "Nine.wav", 1, 0, 0, juce::String(),
                                                    juce::String());
    model.selectItem (item);
    jobs.toggleSelectedInMultiSelection();
    EXPECT_EQ (selection.getSelectedIds().count (9), 1u);
    jobs.toggleSelectedInMultiSelection();
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), (std::set<int> { 1, 2, 3, 4, 5, 6 }));
}

} // namespace vexa
