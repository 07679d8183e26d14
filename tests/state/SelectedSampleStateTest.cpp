/*
 * Checks the state of the selected sample, which copies a library item into the properties of a
 * ValueTree node and back into an item. After the copy it follows later news about the same file
 * only, comparing the file id of analysis results and favourites changes with its own. Both the
 * favourites and the change messages work through the message loop, so tests flush it where the
 * order matters.
 */
#include "state/SelectedSampleState.h"
#include "support/ModelServicesForTests.h"
#include "support/ChangeCounter.h"
#include "support/TagsFixture.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct SelectedSampleStateTest : ::testing::Test
    {
        // The favourites are shared between tests, so both ends of each test leave them empty; the
        // flush delivers that change before the test body starts.
        SelectedSampleStateTest() { favourites->clear(); test::flushMessages(); }
        ~SelectedSampleStateTest() override { favourites->clear(); }

        // Builds an item whose fields hold recognisable values, so a field that was not copied
        // shows up. Start and end lie inside the sample, and the size of 4096 serves to show that
        // it is not taken over.
        std::shared_ptr<AudioLibraryItem> makeItem (int id)
        {
            auto item = std::make_shared<AudioLibraryItem> (*favourites, id, "kick.wav", folder / "kick.wav", 3, 4096, 0,
                                                            juce::String(), juce::String());
            item->setLength (1500);
            item->setTempo (124.0);
            item->setKey (14);
            item->setLoop (true);
            item->setStartPoint (0.25);
            item->setEndPoint (0.75);
            item->setPeakLevel (0.5);
            return item;
        }

        test::TempFolder folder;
        test::ScopedTagTree tags;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        juce::UndoManager undoManager;
        juce::ValueTree node { SelectedSampleState::Ids::SELECTED_SAMPLE };
        test::ModelServicesForTests services;
        SelectedSampleState selected { node, &undoManager, services.get() };
    };
}

TEST_F (SelectedSampleStateTest, AFreshNodeReadsAsNoSelection)
{
    // -1 stands for no sample and is what reset() returns to.
    EXPECT_EQ (selected.sampleId.get(), -1);
    EXPECT_EQ (selected.samplePath.get(), juce::String());
    EXPECT_TRUE (selected.isStateOnly.get());
}

TEST_F (SelectedSampleStateTest, TakesTheItemButLeavesTheFileSizeAndTheViewSettings)
{
    const auto drums = tags.add (12, "Drums");
    auto item = makeItem (7);
    item->addTag (drums, false);
    // The key tag does not appear in the expected tag list of just 12; the key itself comes from
    // the item's own key value.
    item->addTag (tags->getKeyTag (14), false);
    favourites->add (7, false);
    // Set to something other than the item's 4096, so that keeping the old size can be told from
    // copying the new one.
    selected.sampleFileSize = (juce::int64) 999;
    selected.snapSetting = SelectedSampleState::snapQuarter;
    // The default is true, so false here shows that setFromItem leaves the flag alone.
    selected.isStateOnly = false;

    selected.setFromItem (item);

    EXPECT_EQ (selected.samplePath.get(), (folder / "kick.wav").getFullPathName());
    EXPECT_EQ (selected.sampleId.get(), 7);
    EXPECT_EQ (selected.sampleSource.get(), 3);
    EXPECT_TRUE (selected.favourite.get());
    EXPECT_EQ (selected.sampleLength.get(), 1500);
    EXPECT_EQ (selected.startPoint.get(), 0.25f);
    EXPECT_EQ (selected.endPoint.get(), 0.75f);
    EXPECT_EQ (selected.sampleBPM.get(), 124.0);
    EXPECT_EQ (selected.sampleKey.get(), 14);
    EXPECT_TRUE (selected.loop.get());
    EXPECT_EQ (selected.tagList.get(), "12");
    EXPECT_EQ (selected.sampleFileSize.get(), 999) << "the previous sample's size stays";
    EXPECT_EQ (selected.snapSetting.get(), SelectedSampleState::snapQuarter);
    EXPECT_FALSE (selected.isStateOnly.get());
}

TEST_F (SelectedSampleStateTest, MarkersOutsideTheSampleAreClampedWhenCopiedToAnItem)
{
    test::ListServices listServices;
    selected.samplePath = (folder / "snare.wav").getFullPathName();
    selected.sampleId = 9;
    // Both markers lie outside the range 0 to 1. The state holds them as given, and the copy
    // limits them: -0.2 becomes 0.0 and 1.3 becomes 1.0.
    selected.startPoint = -0.2f;
    selected.endPoint = 1.3f;
    // Larger than a 32-bit integer can hold, so the size must stay 64 bits wide all the way to the
    // item.
    selected.sampleFileSize = (juce::int64) 5000000000;
    // The item starts with id -1 and takes the id 9 from the state.
    AudioLibraryItem item { *listServices.favourites, -1, "snare.wav" };

    selected.copyToItem (&item);

    EXPECT_EQ (item.getStartPoint(), 0.0);
    EXPECT_EQ (item.getEndPoint(), 1.0);
    EXPECT_EQ (item.getSampleId(), 9);
    EXPECT_EQ (item.getFileSize(), 5000000000);
    EXPECT_EQ (item.getFile(), folder / "snare.wav");
}

TEST_F (SelectedSampleStateTest, SnapSettingsGiveGridDivisionsPerWholeNote)
{
    // From setting 2 the multiplier grows from 1 to 16 at setting 6. Settings 7 to 11 are 1.5
    // times those values, as in 16 * 1.5 = 24, and 12 to 16 are two thirds of them, as in 16 * 2 /
    // 3 = 32 / 3. Numbers outside these groups, such as 0 and 17, give 1.0.
    const std::vector<std::pair<int, double>> cases { { 0, 1.0 }, { 1, 1.0 }, { 2, 1.0 }, { 3, 2.0 }, { 6, 16.0 },
                                                      { 7, 1.5 }, { 11, 24.0 }, { 12, 2.0 / 3.0 }, { 16, 32.0 / 3.0 },
                                                      { 17, 1.0 } };

    for (const auto& [setting, multiplier] : cases)
    {
        selected.snapSetting = static_cast<SelectedSampleState::SnapSettings> (setting);
        // Compared exactly, so a change in how the product is calculated can fail here through
        // rounding alone.
        EXPECT_EQ (selected.getSnapBeatMultiplier(), multiplier) << setting;
    }
}

TEST_F (SelectedSampleStateTest, AnalysisOfAnotherFileChangesNothing)
{
    selected.setFromItem (makeItem (7));
    test::flushMessages();
    test::ChangeCounter changes { selected };

    AnalysisResult other;
    other.fileId = 8;
    other.tempo = 90.0;
    selected.analysisResultReceived (other);

    EXPECT_EQ (selected.sampleBPM.get(), 124.0);
    EXPECT_EQ (changes.settle(), 0);

    // A copy of the other result, so the tempo of 90 now has to arrive because only the file id
    // differs.
    AnalysisResult mine = other;
    mine.fileId = 7;
    mine.length = 2500.9;
    mine.fileSize = 77;
    mine.key = 2;
    mine.peakLevel = 0.9;
    mine.loop = false;
    selected.analysisResultReceived (mine);

    // The length is cut to whole milliseconds, so 2500.9 becomes 2500. Unlike setFromItem, an
    // analysis result does set the file size.
    EXPECT_EQ (selected.sampleLength.get(), 2500);
    EXPECT_EQ (selected.sampleBPM.get(), 90.0);
    EXPECT_EQ (selected.sampleKey.get(), 2);
    EXPECT_EQ (selected.sampleFileSize.get(), 77);
    EXPECT_FALSE (selected.loop.get());
    // All the fields of one result reach the listener as a single message.
    EXPECT_EQ (changes.settle(), 1);
}

TEST_F (SelectedSampleStateTest, OnlyAFavouritesChangeOfTheSelectedFileIsFollowed)
{
    selected.setFromItem (makeItem (7));

    favourites->add (7, false);
    // Both additions happen before the message loop runs, and the last id changed is 8 when the
    // message arrives. The state does not look up its own file then, so the flag stays false
    // although 7 is in the set.
    favourites->add (8, true);
    test::flushMessages();
    EXPECT_FALSE (selected.favourite.get()) << "the change concerned another file";

    // Removing and adding 7 again makes it the last id changed, which is what the state follows.
    favourites->remove (7, false);
    favourites->add (7, true);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return selected.favourite.get(); }));
}

TEST_F (SelectedSampleStateTest, ResetEmptiesTheSelectionButKeepsWhereItCameFrom)
{
    // Both values are tried, because with the default alone a kept flag would look the same as one
    // that was reset.
    for (const auto stateOnly : { true, false })
    {
        selected.setFromItem (makeItem (7));
        selected.isStateOnly = stateOnly;

        selected.reset();

        EXPECT_EQ (selected.sampleId.get(), -1);
        EXPECT_FALSE (selected.hasTags());
        EXPECT_EQ (selected.isStateOnly.get(), stateOnly);
    }
}

} // namespace vexa
