/*
 * Tests the edits made to a sample by hand: gain, fades, filters, tempo, key, loop, favourite,
 * markers and snapping. A real processor and its controller run on a database in a temporary
 * folder, and SetUp adds one library file and selects it. A stored edit can then be looked for in
 * three places: the item in memory, the selected sample's state and the rows, which are read
 * straight from the database file with SQL.
 */
#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SampleEditActions.h"
#include "database/LocalDataService.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/HostState.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"

#include "support/DatabaseTestHelpers.h"
#include "support/FixtureRows.h"
#include "support/FixtureSource.h"
#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    // One instance bound to its processor, on a fresh database with one
    // library file selected.
    struct SampleEditActionsTest : ::testing::Test
    {
        void SetUp() override
        {
            // The processor is a member and already exists at this point, so the shared data
            // service is closed and reopened on this test's own file.
            data->close();
            ASSERT_TRUE (data->open (databaseFile, true));
            favourites->clear();
            actions.getModel().getSearchFilterState()->onlyShowFavouriteSounds = false;
            source = std::make_unique<test::FixtureSource> (*data, folder / "Library");
            file = source->addWav ("Loops/Pad Fmaj 120.wav");
            fileId = addRow ("Pad Fmaj 120.wav");
            item = makeItem (fileId, file, 2000);
            actions.getModel().selectItem (item);
        }

        void TearDown() override
        {
            source.reset();
            favourites->clear();
            data->close();
        }

        // Adds a file row and its sample_meta row and returns the new id. The row is placed in the
        // folder of the SetUp file whatever its name, so file must be set first, and the row needs
        // no wav of its own on disk.
        int addRow (const juce::String& name)
        {
            auto writer = data->getDatabase();
            test::FixtureRows rows (writer.database());
            test::FixtureRows::File row;
            row.name = name;
            row.sourceId = source->getId();
            row.path = "Loops";
            row.folderId = rows.folderIdOf (file.getParentDirectory());
            const auto id = rows.addFile (row);
            rows.addSampleMeta (id, 0.0, 0, 2000, true);
            return id;
        }

        std::shared_ptr<AudioLibraryItem> makeItem (int id, const juce::File& path, int length)
        {
            auto made = std::make_shared<AudioLibraryItem> (*favourites, id, path.getFileName());
            made->setFile (path);
            made->setLength (length);
            made->setDownloadStatus (DownloadStatus::local);
            return made;
        }

        std::string query (const std::string& sql) { return test::queryText (databaseFile, sql); }
        // Markers are kept as property and value text in file_info, one row per property, not in
        // sample_meta.
        std::string info (const char* property)
        {
            return query ("SELECT value FROM file_info WHERE id = " + std::to_string (fileId) + " AND property = '" + property + "'");
        }

        SampleEditActions& edits() { return actions.getSampleEdits(); }
        SelectedSampleState& selected() { return *actions.getModel().getSelectedSampleState(); }

        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        juce::SharedResourcePointer<LocalDataService> data;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        std::unique_ptr<TonalithPluginProcessor> processor = test::makeProcessor();
        AppActions& actions = test::controllerOf (*processor);
        std::unique_ptr<test::FixtureSource> source;
        juce::File file;
        int fileId = -1;
        std::shared_ptr<AudioLibraryItem> item;
    };
}

TEST_F (SampleEditActionsTest, EveryEditIsStoredAtOnceMirroredAndKeptByAReopenedDatabase)
{
    test::LogCapture capture;
    edits().updateItemGain (item, 0.5);
    edits().updateItemFades (item, 0.1, 0.2);
    // Cutoff, resonance and slope of the low pass come first, then those of the high pass. A slope
    // is kept as on or off: 3 is stored as 1, and 0 as 0.
    edits().updateItemFilters (item, true, 100.0, 2.0, 3, 10.0, 1.5, 0);
    item->setTempo (97.0);
    edits().updateBpm (item, 97.0);
    edits().setItemKey (item, 17);
    edits().toggleItemLoop (item);
    edits().toggleFavourite (item);
    // Kept as a float in the state but written with six decimals, so 0.1234567 reads back from the
    // table as 0.123457.
    edits().saveSampleStart (fileId, 0.1234567);
    edits().saveSampleEnd (fileId, 0.9);
    edits().saveSampleEndMarkerEnabled (fileId, false);

    // In memory at once.
    EXPECT_DOUBLE_EQ (item->getGain(), 0.5);
    EXPECT_DOUBLE_EQ (item->getFadeOut(), 0.2);
    EXPECT_TRUE (item->getLowPassSlope());
    EXPECT_FALSE (item->getHighPassSlope());
    EXPECT_EQ (selected().sampleBPM.get(), 97.0);
    EXPECT_EQ (selected().sampleKey.get(), 17);
    EXPECT_TRUE (selected().loop.get());
    EXPECT_TRUE (selected().favourite.get());
    EXPECT_FLOAT_EQ (selected().startPoint.get(), 0.1234567f);
    EXPECT_FALSE (selected().endMarkerEnabled.get());
    EXPECT_FALSE (item->isEndMarkerEnabled());
    EXPECT_TRUE (capture.contains ("AppActions:: Save sample start " + juce::String (fileId) + " -> 0.123457"));

    // And in the file, read by another writer.
    data->close();
    ASSERT_TRUE (data->open (databaseFile, true));
    const auto id = std::to_string (fileId);
    EXPECT_EQ (query ("SELECT gain || ' ' || fade_in || ' ' || fade_out || ' ' || use_filters || ' ' || lowpass_cutoff || ' ' || lowpass_resonance || ' ' "
                      "|| lowpass_slope || ' ' || highpass_cutoff || ' ' || highpass_slope || ' ' || tempo || ' ' || key || ' ' || loop "
                      "FROM sample_meta WHERE id = " + id),
               "0.5 0.1 0.2 1 100 2 1 10 0 97.0 17 1");
    // The loop flag is held in two tables, files and sample_meta, and an edit must keep both in
    // step.
    EXPECT_EQ (query ("SELECT loop FROM files WHERE id = " + id), "1");
    EXPECT_EQ (query ("SELECT count(*) FROM favourites WHERE file_id = " + id), "1");
    EXPECT_EQ (info ("startPoint"), "0.123457");
    EXPECT_EQ (info ("endPoint"), "0.9");
    EXPECT_EQ (info ("endMarkerEnabled"), "off");

    edits().saveSampleEndMarkerEnabled (fileId, true);
    EXPECT_EQ (info ("endMarkerEnabled"), "on");
    EXPECT_EQ (info ("endPoint"), "0.9") << "the switch never moves the stored marker";
}

// The start must lie strictly before the end. With markers at 0.25 and 0.75, a start of 0.75 or
// 0.9 and an end of 0.25 or 0.1 are dropped whole, not clamped, and both table and state keep the
// old values.
TEST_F (SampleEditActionsTest, AMarkerThatWouldCrossTheOtherIsNeverStored)
{
    edits().saveSampleStart (fileId, 0.25);
    edits().saveSampleEnd (fileId, 0.75);

    edits().saveSampleStart (fileId, 0.75);
    edits().saveSampleStart (fileId, 0.9);
    edits().saveSampleEnd (fileId, 0.25);
    edits().saveSampleEnd (fileId, 0.1);
    EXPECT_EQ (info ("startPoint"), "0.25");
    EXPECT_EQ (info ("endPoint"), "0.75");
    EXPECT_FLOAT_EQ (selected().startPoint.get(), 0.25f);
    EXPECT_FLOAT_EQ (selected().endPoint.get(), 0.75f);

    // A file that is not selected is checked against its stored markers.
    const auto otherId = addRow ("other.wav");
    // Only the end is stored for this file. A start of 0.6 would fit the selected sample, whose
    // end is 0.75, so its refusal shows that the stored 0.5 was used.
    edits().saveSampleEnd (otherId, 0.5);
    edits().saveSampleStart (otherId, 0.6);
    EXPECT_EQ (query ("SELECT group_concat(property || '=' || value) FROM file_info WHERE id = " + std::to_string (otherId)), "endPoint=0.5");
}

TEST_F (SampleEditActionsTest, TempoFromLengthLiesInTheUsualRangeAndIsStored)
{
    // The tempo fits a whole number of beats into the length in milliseconds: 2000 is 4 beats of
    // 500 ms, so 120 BPM; 4800 is 8 beats of 600 ms, so 100, not the 50 that 4 beats would give.
    // Zero or negative lengths give 0.
    const std::pair<double, double> cases[] { { 2000, 120 }, { 1000, 120 }, { 4800, 100 }, { 1600, 150 }, { 3200, 150 }, { 0, 0 }, { -5, 0 } };

    for (const auto& [length, tempo] : cases)
        EXPECT_DOUBLE_EQ (SampleEditActions::tempoFromLength (length), tempo) << length;

    edits().resetItemBpm (item);
    EXPECT_DOUBLE_EQ (item->getTempo(), 120.0);
    EXPECT_EQ (selected().sampleBPM.get(), 120.0);
    EXPECT_EQ (query ("SELECT tempo FROM sample_meta WHERE id = " + std::to_string (fileId)), "120.0");

    // From 120 the steps are 240, 480 and back to 240.
    edits().doubleItemBpm (item);
    edits().doubleItemBpm (item);
    edits().halveItemBpm (item);
    EXPECT_EQ (query ("SELECT tempo FROM sample_meta WHERE id = " + std::to_string (fileId)), "240.0");

    // Not analysed: nothing happens.
    auto unanalysed = makeItem (fileId, file, 0);
    // With a length of 0 there is no tempo to work out, so the item must keep its 33.
    unanalysed->setTempo (33.0);
    edits().resetItemBpm (unanalysed);
    EXPECT_DOUBLE_EQ (unanalysed->getTempo(), 33.0);
}

TEST_F (SampleEditActionsTest, MarkersSnapToTheNoteGridOfTheRightTempoAndNeverLeaveTheSample)
{
    auto& host = *actions.getModel().getHostState();
    host.tempo = 120.0;
    selected().sampleLength = 10000;
    selected().loop = false;
    selected().sampleBPM = 60.0;
    // The menu id is 3000 plus the setting, so 3004 stores 4.
    edits().setSnapSetting (3004); // 1/4
    EXPECT_EQ ((int) selected().snapSetting.get(), 4);

    // 1/4 at 120 BPM: a 500 ms grid, counted from the origin.
    struct Case { double ms, originMs, expectedMs; };
    // Distances are rounded from the origin: 1740 lies 740 after 1000, which rounds to 500 and
    // gives 1500, and 260 lies 740 before it, which gives 500. At 750, exactly between two lines,
    // the earlier one wins.
    const Case cases[] { { 740, 0, 500 }, { 760, 0, 1000 }, { 750, 0, 500 }, { 1740, 1000, 1500 }, { 260, 1000, 500 }, { 9990, 0, 10000 } };

    for (const auto& c : cases)
        EXPECT_NEAR (edits().snapPosition (c.ms / 10000.0, c.originMs / 10000.0, false), c.expectedMs / 10000.0, 1.0e-9) << c.ms << " from " << c.originMs;

    EXPECT_DOUBLE_EQ (edits().snapPosition (0.074, 0.0, true), 0.074) << "bypassed";

    // A loop follows its own tempo: 60 BPM gives a 1000 ms grid.
    selected().loop = true;
    // 740 ms goes to 1000, which is 0.1 of the 10000 ms sample; the host's 500 ms grid would have
    // given 0.05.
    EXPECT_NEAR (edits().snapPosition (0.074, 0.0, false), 0.1, 1.0e-9);

    for (double position = 0.0; position <= 1.0; position += 0.013)
    {
        // With the origin at 3700 ms and a 1000 ms grid, the line nearest to 0 is at -300, outside
        // the sample, so the result has to be held between 0 and 1.
        const auto snapped = edits().snapPosition (position, 0.37, false);
        EXPECT_GE (snapped, 0.0);
        EXPECT_LE (snapped, 1.0);
    }

    // Ids outside the snap menu change nothing.
    edits().setSnapSetting (3017);
    edits().setSnapSetting (2999);
    EXPECT_EQ ((int) selected().snapSetting.get(), 4);
    edits().setSnapSetting (3000);
    EXPECT_DOUBLE_EQ (edits().snapPosition (0.074, 0.0, false), 0.074);
}

TEST_F (SampleEditActionsTest, SnappingToAZeroCrossingSearchesOutwardsInTheLoadedSample)
{
    // The fixture's sine crosses zero every 63 frames or so.
    auto& sampler = processor->getSampler();
    ASSERT_TRUE (sampler.setSampleFile (*item));
    // Setting 1 is the zero crossing search, stored here without the 3000 of a menu id. It reads
    // the loaded audio, so the test first waits for the load while the message loop runs.
    edits().storeSnapSetting (1);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return sampler.getLoadedAudio() != nullptr; }, test::generousWaitMs));

    const auto audio = sampler.getLoadedAudio();
    const auto frames = (double) audio->getNumSamples();
    const auto snapped = edits().snapPosition (0.5, 0.0, false);
    const auto frame = (int) std::lround (snapped * frames);
    ASSERT_GT (frame, 0);
    const auto* samples = audio->getReadPointer (0);
    // Rounding may land on either side of the crossing, so a change of sign towards either
    // neighbour counts, as does an exact zero.
    EXPECT_TRUE (samples[frame] == 0.0f || (samples[frame] >= 0.0f) != (samples[frame + 1] >= 0.0f)
                 || (samples[frame] >= 0.0f) != (samples[frame - 1] >= 0.0f));
    EXPECT_LT (std::abs (snapped - 0.5), 64.0 / frames) << "the nearest crossing";
}

TEST_F (SampleEditActionsTest, KeysSetByHandOrReadFromTheNameAgain)
{
    edits().setItemKey (item, 5);
    EXPECT_EQ (query ("SELECT key FROM sample_meta WHERE id = " + std::to_string (fileId)), "5");
    EXPECT_EQ (selected().sampleKey.get(), 5);

    // "Pad Fmaj 120.wav" names F major.
    edits().rescanItemKey (item);
    const auto fromName = item->getKey();
    // Keys come in threes per root note: F is note 5 counted from C as 0, and major adds 2, which
    // makes 17.
    EXPECT_EQ (fromName, 3 * 5 + 2);
    EXPECT_EQ (query ("SELECT key FROM sample_meta WHERE id = " + std::to_string (fileId)), std::to_string (fromName));
    EXPECT_EQ (selected().sampleKey.get(), fromName);

    // Rows that hold no item change nothing.
    edits().setKeyForRow (12345, 7);
    edits().rescanKeyForRow (-1);
    EXPECT_EQ (item->getKey(), fromName);
}

TEST_F (SampleEditActionsTest, RemovingTheLastFavouriteSwitchesTheFavouritesFilterOff)
{
    test::LogCapture capture;
    const auto otherId = addRow ("other.wav");
    auto other = makeItem (otherId, file.getSiblingFile ("other.wav"), 1000);
    auto& filter = *actions.getModel().getSearchFilterState();

    edits().toggleFavourite (item);
    edits().toggleFavourite (other);
    filter.onlyShowFavouriteSounds = true;

    // One favourite is left after this, so the filter must stay on; only removing the selected one
    // below empties the set.
    edits().toggleFavourite (other);
    EXPECT_TRUE (filter.onlyShowFavouriteSounds.get());
    EXPECT_FALSE (capture.contains ("Last favourite removed"));

    edits().toggleSelectedFavourite();
    EXPECT_FALSE (filter.onlyShowFavouriteSounds.get());
    EXPECT_FALSE (selected().favourite.get());
    EXPECT_TRUE (capture.contains ("AppActions:: Last favourite removed, turning off favourites filter"));
    EXPECT_EQ (query ("SELECT count(*) FROM favourites"), "0");

    // Not cached: nothing.
    edits().toggleFavouriteById (987654);
    EXPECT_TRUE (favourites->isEmpty());
}

// The edits must reach the other row and item only. The selected sample is given a loop and 90 BPM
// first, so a stray write would show. The other's 4000 ms are 8 beats of 500 ms, hence the 120
// expected for it.
TEST_F (SampleEditActionsTest, EditingAnotherRowLeavesTheSelectedSampleAndTheSamplerAlone)
{
    const auto otherFile = source->addWav ("Loops/other.wav");
    auto other = makeItem (addRow ("other.wav"), otherFile, 4000);
    selected().loop = true;
    selected().sampleBPM = 90.0;

    edits().resetItemBpm (other);
    edits().toggleItemLoop (other);
    edits().setItemKey (other, 9);

    EXPECT_DOUBLE_EQ (other->getTempo(), 120.0);
    EXPECT_EQ (query ("SELECT tempo || ' ' || loop || ' ' || key FROM sample_meta WHERE id = " + std::to_string (other->getListId())), "120.0 1 9");
    EXPECT_TRUE (selected().loop.get());
    EXPECT_EQ (selected().sampleBPM.get(), 90.0);
    EXPECT_NE (selected().sampleKey.get(), 9);
    EXPECT_FALSE (processor->getSampler().hasSampleFile());
}

TEST_F (SampleEditActionsTest, TheHostTempoIsRememberedInTheSettings)
{
    juce::SharedResourcePointer<SettingsState> settings;
    actions.getModel().getHostState()->tempo = 133.0;
    // Takes the tempo from the host state, not from the selected sample, and puts it in the shared
    // settings.
    edits().saveSyncBpm();
    EXPECT_EQ (settings->syncBPM.get(), 133.0);
}

} // namespace vexa
