#pragma once

#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "database/LocalDataService.h"
#include "state/DataFolder.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa::test
{

// A generated library written into the data folder's database, so that
// instances start on it as they would in a host.
struct SeededInstance : ::testing::Test
{
    static constexpr int librarySize = 2600;

    juce::SharedResourcePointer<LocalDataService> dataService;
    juce::SharedResourcePointer<LibraryState> library;
    juce::SharedResourcePointer<FavouritesModel> favourites;
    TempFolder folder;
    GeneratedLibrary generated { folder.get(), librarySize };
    std::unique_ptr<TonalithPluginProcessor> processor;
    std::unique_ptr<RecordingEditor> editor;

    void SetUp() override
    {
        forgetEverything();
        ASSERT_TRUE (dataService->open (getDatabaseFile(), true));
        {
            auto db = openDirectly (getDatabaseFile());
            generated.writeTo (db);
        }
        // Opened again, so the search index loads what the fixture wrote: a
        // load that ran before it relied on noticing another connection's
        // write, which a busy writer can hide from a search for a moment.
        dataService->close();
        ASSERT_TRUE (dataService->open (getDatabaseFile(), true));
        processor = startInstance();
        ASSERT_NE (processor, nullptr);
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
        forgetEverything();
    }

    void forgetEverything()
    {
        dataService->close();
        library->clear();
        favourites->clear();
        getDatabaseFile().deleteFile();
        flushMessages();
    }

    static std::unique_ptr<TonalithPluginProcessor> startInstance()
    {
        auto p = makeProcessor();
        const bool started = runMessageLoopUntil ([&p] { return ! p->getController()->isStartingUp(); });
        // What the start-up posted last (its notices) is delivered before a test goes on.
        return started && flushMessages() ? std::move (p) : nullptr;
    }

    AppActions& actions() { return controllerOf (*processor); }
    VexaModel& model() { return actions().getModel(); }
    SampleListModel& list() { return actions().getSampleList(); }

    void openEditor() { editor.reset (vexa::test::openEditor (*processor)); }

    // What the instance's current search should show, worked out without SQL.
    std::vector<int> expected()
    {
        return generated.expectedIds (model().buildSearchQuery (false),
                                      model().getMultipleSelectionModel()->getSelectedIds().toStdSet());
    }

    // The ids of the first rows the list shows.
    std::vector<int> firstRows (int count)
    {
        std::vector<int> ids;

        for (int row = 0; row < std::min (count, list().getTotalSize()); ++row)
            if (auto item = list().getItem (row))
                ids.push_back (item->getListId());

        return ids;
    }

    std::vector<int> firstExpected (int count)
    {
        auto ids = expected();
        ids.resize (std::min (ids.size(), (size_t) count));
        return ids;
    }
};

} // namespace vexa::test
