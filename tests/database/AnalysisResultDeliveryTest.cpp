// Results fed to the analysis storage reach the database, the sample list and
#include "support/ModelServicesForTests.h"
// the selected sample, on the message thread.
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "support/AnalysisFixture.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct AnalysisResultDeliveryTest : test::AnalysisFixture
    {
        void SetUp() override
        {
            AnalysisFixture::SetUp();
            addSource (1, SourceStatus::UpToDate, 3);

            for (int id = 1; id <= 3; ++id)
                addFile (id, 1);

            // Rows count from 0 and file ids from 1, so row 1 holds file 2.
            for (int index = 0; index < 3; ++index)
                list.makeItemForRow (index, index + 1, "Kicks", "file" + juce::String (index + 1) + ".wav", 1, 0, 0,
                                     {}, {});

            service.addListener (&list);
            service.addListener (&selected);
        }

        void TearDown() override
        {
            // Both listeners are members of this struct and are destroyed before its base part, so
            // they have to leave the service first.
            service.removeListener (&selected);
            service.removeListener (&list);
            AnalysisFixture::TearDown();
        }

        // Members are built in the order they are declared: list takes references out of
        // listServices, and selected needs undoManager and services, so those must stay above
        // their users.
        test::ListServices listServices;

        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
        juce::UndoManager undoManager;
        test::ModelServicesForTests services;
        SelectedSampleState selected { juce::ValueTree { SelectedSampleState::Ids::SELECTED_SAMPLE }, &undoManager, services.get() };
    };
}

TEST_F (AnalysisResultDeliveryTest, ResultsReachTheListAndTheSelectedSampleWithTheStoredEdits)
{
    // Tempo 97.5 and key 14 are stored before the result for file 2 arrives with 120.0 and 3. The
    // stored values must win, while the length of -1 gives way to the delivered one.
    execute ("INSERT INTO sample_meta (id, tempo, key, length, loop, gain, peak_level) VALUES (2, 97.5, 14, -1, 0, 0.5, -1)");
    selected.setFromItem (list.getItem (1));
    const auto item = list.getItem (1);

    worker.deliver ({ resultFor (2, 1, 120.0, 3) });

    // Delivery needs the message loop to run, so the test pumps it until the new length shows and
    // only then compares the other values.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return item->getLength() == 2000; }));
    EXPECT_EQ (item->getTempo(), 97.5) << "the list shows what the database keeps";
    EXPECT_EQ (item->getKey(), 14);
    EXPECT_EQ (selected.sampleBPM.get(), 97.5);
    EXPECT_EQ (selected.sampleKey.get(), 14);
    EXPECT_EQ (selected.sampleLength.get(), 2000);
    EXPECT_EQ (selected.sampleFileSize.get(), 4096);
    EXPECT_EQ (query ("SELECT gain FROM sample_meta WHERE id = 2"), "0.5");
}

TEST_F (AnalysisResultDeliveryTest, ResultsForItemsPrunedFromTheCacheStillReachTheDatabase)
{
    // Selecting file 3 keeps its item through the pruning, which drops the item of file 1. The
    // wait below relies on this, as it uses the cached item 3 without a null check.
    list.setSelectedId (3);
    list.pruneCache();
    ASSERT_EQ (list.getCachedItem (1), nullptr);

    worker.deliver ({ resultFor (1, 1), resultFor (3, 1) });

    // The inner query sorts the ids before they are joined, and files without a hash are left out,
    // so file 2 is missing from "1,3".
    ASSERT_TRUE (test::runMessageLoopUntil ([&] {
        return query ("SELECT group_concat(id) FROM (SELECT id FROM files WHERE hash <> '' ORDER BY id)") == "1,3";
    }));
    // A wait of its own, since rows in the database do not prove that the list has been told yet.
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return list.getCachedItem (3)->getLength() == 2000; }));
    // The database keeps the fraction, 2000.5, where the list item reports 2000.
    EXPECT_EQ (query ("SELECT length FROM sample_meta WHERE id = 1"), "2000.5");
    EXPECT_EQ (list.getItem (0)->getLength(), 0) << "the pruned item itself is not touched";
}

} // namespace vexa
