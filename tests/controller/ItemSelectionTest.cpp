/*
 * Runs sample selection through a real plug-in processor, a real database and 30 short WAV files,
 * with a recording editor in place of dialogs. The fixture writes the files and their rows first,
 * lets the processor finish starting, then opens the search on the same database and fills the
 * sample list. Tests pick rows through the sample selection actions and read the outcome from the
 * host parameters, the model and, after a removal, the database itself. Questions to the user
 * arrive through the message loop, so tests wait for them before answering.
 */
#include "controller/AppActions.h"
#include "controller/ItemSelectionActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SampleSelectionActions.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "database/SampleSettings.h"
#include "engine/HostParameters.h"
#include "state/TagsModel.h"
#include "state/AudioFiltersState.h"
#include "state/AudioLibraryItem.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"
#include "support/ChangeCounter.h"
#include "support/DatabaseTestHelpers.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <set>

namespace vexa
{

using namespace test;

namespace
{
// A real library of short WAV files in a real database, searched by one
// instance whose editor is open.
struct ItemSelection : ::testing::Test
{
    static constexpr int numFiles = 30;

    // These three are shared by everything in the process that holds the same pointer type, so
    // what the test puts in them is what the processor sees. They can outlive one test, which is
    // why the library is cleared both before and after.
    juce::SharedResourcePointer<LocalDataService> dataService;
    juce::SharedResourcePointer<LibraryState> libraryState;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    TempFolder folder;
    juce::File databaseFile = folder / "vexa.db3";
    juce::File root = folder / "Library";
    int sourceId = 0;
    // The processor is declared before the editor, so the editor is destroyed first even without
    // TearDown. The actions pointer owns nothing and is good only while the processor lives.
    std::unique_ptr<TonalithPluginProcessor> processor;
    AppActions* actions = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    void SetUp() override
    {
        libraryState->clear();
        ASSERT_TRUE (dataService->open (databaseFile, true));
        tagsModel->createTag (0, "Untagged", -1, 0, TagNode::standardTag, 0);
        root.createDirectory();

        const auto [id, rootFolderId] = dataService->sources().createSourceWithRoot (root, "Library");
        sourceId = id;
        auto source = libraryState->addSource (sourceId, root, rootFolderId, "Library", FileSourceInfo {}, false);

        // Each file is a tenth of a second of silence: 4410 samples at 44100 Hz, mono, 16 bit. Two
        // digits in the name keep the name order equal to the order of creation, s00 to s29.
        juce::WavAudioFormat wav;
        for (int i = 0; i < numFiles; ++i)
        {
            const auto file = root.getChildFile (juce::String::formatted ("s%02d.wav", i));
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
            juce::AudioBuffer<float> buffer (1, 4410);
            buffer.clear();
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
            // Destroying the writer finishes the WAV header and closes the stream, so the file is
            // complete on disk before it is added.
            writer.reset();
            ASSERT_TRUE (dataService->files().addLocalFile (file, *source, {}));
        }

        // The files went in one by one through the data service, so the library's total is set by
        // hand to match.
        libraryState->setTotalFileCount (numFiles);
        processor = makeProcessor();
        actions = &controllerOf (*processor);
        // The start-up opens a search connection of its own on its thread: it
        // ends before this one is opened on the fixture's file.
        ASSERT_TRUE (flushMessages());
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! processor->isStartupRunning(); }, 20000));
        ASSERT_TRUE (flushMessages());
        actions->getModel().createFreshState();
        actions->getSearchService().open (databaseFile);
        editor.reset (processor->createEditorIfNeeded());
        // The first search fills the list. The check that follows makes sure that row numbers up
        // to 29 are usable in the tests.
        actions->getSearchService().getMatchingSamples (0, true, false);
        ASSERT_EQ (actions->getSampleList().getTotalSize(), numFiles);
    }

    // The order matters: an editor has to go before its processor, and messages still queued are
    // delivered while the library and the database are there. Only then is the shared state
    // emptied and closed.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        flushMessages();
        libraryState->clear();
        dataService->close();
    }

    // Works only while the editor is open, as the result is dereferenced without a check.
    RecordingEditor& fakeEditor() { return *RecordingEditor::of (*processor); }
    // The row must hold an item, since a null one is not caught here.
    int fileIdAt (int row) { return actions->getSampleList().getItem (row)->getListId(); }
    // Reads the value in the parameter's own range, such as 90 for a cutoff, not scaled to 0 to 1.
    float parameter (const juce::String& id) { return processor->getParameterState().getRawParameterValue (id)->load(); }
};
} // namespace

TEST_F (ItemSelection, SelectingARowBringsItsStoredEditsIntoForce)
{
    // Rows 3 and 4 both get a full set of default settings first. The single values written below
    // then differ from those defaults.
    const auto fileId = fileIdAt (3);
    for (const auto id : { fileId, fileIdAt (4) })
        dataService->sampleSettings().writeSampleMeta (id, SampleSettings {});
    dataService->sampleSettings().setGain (fileId, 1.5);
    dataService->sampleSettings().setFades (fileId, 0.1, 0.2);
    SampleSettings::Filters filters;
    filters.useFilters = true;
    filters.lowPassCutoff = 90.0;
    filters.lowPassResonance = 2.5;
    filters.lowPassSlope = true;
    filters.highPassCutoff = 30.0;
    filters.highPassResonance = 1.5;
    filters.highPassSlope = false;
    dataService->sampleSettings().setFilters (fileId, filters);
    dataService->favourites().setFileInfo (fileId, "startPoint", "0.25");
    dataService->favourites().setFileInfo (fileId, "endPoint", "0.75");
    // Items the list has already loaded date from before the writes, so the cache is dropped and
    // the search run again before row 3 is selected.
    actions->getSampleList().clearCache();
    actions->getSearchService().getMatchingSamples (0, true, false);

    actions->getSampleSelection().selectRow (3);

    auto& model = actions->getModel();
    ASSERT_NE (model.getSelectedItem(), nullptr);
    EXPECT_EQ (model.getSelectedItem()->getListId(), fileId);
    EXPECT_EQ (actions->getSampleList().getCurrentRow(), 3);
    EXPECT_EQ (model.getLayoutState()->sampleRow.get(), 3);

    // The stored doubles pass through float parameters, so they are compared with a small
    // tolerance. The on/off filter switch reads exactly 1.
    EXPECT_NEAR (parameter (HostParameters::gain), 1.5f, 0.001f);
    EXPECT_NEAR (parameter (HostParameters::fadeIn), 0.1f, 0.001f);
    EXPECT_NEAR (parameter (HostParameters::fadeOut), 0.2f, 0.001f);
    EXPECT_NEAR (parameter (HostParameters::lowPassCutoff), 90.0f, 0.01f);
    EXPECT_NEAR (parameter (HostParameters::highPassCutoff), 30.0f, 0.01f);
    EXPECT_EQ (parameter (HostParameters::filtersEnabled), 1.0f);
    EXPECT_NEAR (model.getAudioFiltersState()->lowPassRes.get(), 2.5f, 0.001f);
    EXPECT_TRUE (model.getAudioFiltersState()->lowPassSlope.get());
    EXPECT_NEAR (model.getAudioFiltersState()->highPassRes.get(), 1.5f, 0.001f);
    EXPECT_FALSE (model.getAudioFiltersState()->highPassSlope.get());

    auto* selected = model.getSelectedSampleState();
    // 0.25 and 0.75 have exact binary forms, so the way from stored text to float may be compared
    // for equality.
    EXPECT_EQ (selected->startPoint.get(), 0.25f);
    EXPECT_EQ (selected->endPoint.get(), 0.75f);
    EXPECT_EQ (selected->samplePath.get(), model.getSelectedItem()->getFile().getFullPathName());
    EXPECT_TRUE (fakeEditor().services.questions.empty());

    // A restored selection leaves the parameters as they are.
    dataService->sampleSettings().setGain (fileIdAt (4), 0.5);
    // The second argument is what differs from a normal pick: row 4 stores a gain of 0.5, yet the
    // parameter must stay at the 1.5 that row 3 brought in.
    actions->getSampleList().clearCache();
    actions->getSearchService().getMatchingSamples (0, true, false);
    actions->getSampleSelection().selectItem (actions->getSampleList().getItem (4), false);
    EXPECT_NEAR (parameter (HostParameters::gain), 1.5f, 0.001f);
}

TEST_F (ItemSelection, PreviousAndNextStopAtTheEnds)
{
    auto& list = actions->getSampleList();

    // With no row selected, stepping back leaves -1 in place and stepping forward starts at row 0.
    // From row 0 a further step back stays there instead of falling to -1.
    list.setCurrentRow (-1);
    actions->getSampleSelection().selectPreviousSample();
    EXPECT_EQ (list.getCurrentRow(), -1);
    actions->getSampleSelection().selectNextSample();
    EXPECT_EQ (list.getCurrentRow(), 0);
    actions->getSampleSelection().selectPreviousSample();
    EXPECT_EQ (list.getCurrentRow(), 0);

    // The last row is 29: next stays on it without wrapping to 0, and previous goes to 28.
    actions->getSampleSelection().selectRow (numFiles - 1);
    actions->getSampleSelection().selectNextSample();
    EXPECT_EQ (list.getCurrentRow(), numFiles - 1);
    actions->getSampleSelection().selectPreviousSample();
    EXPECT_EQ (list.getCurrentRow(), numFiles - 2);
}

TEST_F (ItemSelection, RandomPicksNeverRepeatWithinTheHistoryAndStepBack)
{
    auto& list = actions->getSampleList();
    std::vector<int> picked;

    // Picks as many times as the history holds. That limit must not exceed the 30 files, or a
    // repeat could not be avoided.
    for (int i = 0; i < SampleListModel::defaultRandomHistoryLimit; ++i)
    {
        actions->selectRandomSample();
        picked.push_back (list.getCurrentRow());
    }

    // A set drops duplicates, so equal sizes mean that no row came up twice.
    EXPECT_EQ (std::set<int> (picked.begin(), picked.end()).size(), picked.size());
    EXPECT_EQ (actions->getModel().getSelectedItem()->getListId(), fileIdAt (picked.back()));

    // The last pick is the current one, so one step back lands on the pick before it.
    actions->selectPreviousRandomSample();
    EXPECT_EQ (list.getCurrentRow(), picked[picked.size() - 2]);
}

TEST_F (ItemSelection, ASampleWhoseLibraryVanishedAsksTheMissingFileQuestion)
{
    // The item is fetched before the library is emptied and stays usable through this pointer,
    // although its source is gone.
    auto item = actions->getSampleList().getItem (2);
    const auto fileId = item->getListId();
    libraryState->clear();

    actions->getSampleSelection().selectItem (item, true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! fakeEditor().services.questions.empty(); }));

    const auto& question = fakeEditor().services.questions.back();
    EXPECT_EQ (question.title, "Error reading sample");
    EXPECT_EQ (question.body, "Couldn't read " + item->getFile().getFullPathName()
                                  + "\n\nWould you like to remove it from the library database?");
    EXPECT_EQ (question.okText, "Ignore");
    EXPECT_EQ (question.cancelText, "Remove");
    EXPECT_EQ (question.flags, 0x13);
    EXPECT_EQ (question.width, 540);
    EXPECT_EQ (question.minHeight, 195);

    // False presses the cancel button, which carries "Remove" here, so this answer deletes the
    // file's row. The safe choice, "Ignore", is the ok button.
    fakeEditor().services.answer (false);
    EXPECT_EQ (queryText (databaseFile, "SELECT count(*) FROM files WHERE id = " + std::to_string (fileId)), "0");
}

TEST_F (ItemSelection, ARemovedMissingSampleLeavesItsLibrarysFolderAndAnalysedCounts)
{
    auto source = libraryState->getSource (sourceId);
    ASSERT_NE (source, nullptr);
    // Gives the source, its root folder and the analysed count a known start of 30, so that one
    // removal must bring each of them to 29.
    dataService->sources().changeFileCounts (*source, numFiles, numFiles);
    dataService->folders().addFolderChildCount (root, numFiles);
    // There is no WHERE clause, so all 30 rows get a hash, in step with the analysed count set
    // next.
    dataService->getDatabase().database().exec ("UPDATE files SET hash = 'h', filesize = 1, date_added = '2026-01-01'");
    source->setAnalysedCount (numFiles);

    auto item = actions->getSampleList().getItem (5);
    const auto fileId = item->getListId();
    // The file is really gone and the item already marked broken before it is selected, so the
    // question comes up.
    item->getFile().deleteFile();
    item->setBroken (true);
    actions->getSampleSelection().selectItem (item, true);
    ASSERT_TRUE (runMessageLoopUntil ([this] { return ! fakeEditor().services.questions.empty(); }));
    fakeEditor().services.answer (false);

    // The same figure is expected in the source row, the folder row and the library's memory. A
    // count left at 30 in one of them would show here.
    const auto left = std::to_string (numFiles - 1);
    EXPECT_EQ (queryText (databaseFile, "SELECT count(*) FROM files WHERE id = " + std::to_string (fileId)), "0");
    EXPECT_EQ (queryText (databaseFile, "SELECT file_count || '|' || tagged_count FROM filesources"), left + "|" + left);
    EXPECT_EQ (queryText (databaseFile, "SELECT child_count FROM folders WHERE path = '" + root.getFullPathName().toStdString() + "'"), left);
    EXPECT_EQ (source->getAnalysedCount(), numFiles - 1);
    EXPECT_EQ (libraryState->getTotalFileCount(), numFiles - 1);
}

TEST_F (ItemSelection, AMissingFileAsksToRemoveOrDownloadAgainByItsStatus)
{
    // One status with the expected ok button and whether a question appears at all.
    struct Case
    {
        DownloadStatus::Statuses status;
        const char* okText;
        bool asked;
    };

    for (const auto c : { Case { DownloadStatus::local, "Ignore", true }, Case { DownloadStatus::downloaded, "Download", true },
                          Case { DownloadStatus::remote, "", false } })
    {
        SCOPED_TRACE ((int) c.status);
        // Questions from the pass before would end the wait at once and spoil the count.
        fakeEditor().services.questions.clear();
        // Every pass uses row 5 again. Status and broken mark are set afresh, so what an earlier
        // pass did to them does not matter, and deleting a file already gone does no harm.
        auto item = actions->getSampleList().getItem (5);
        item->getFile().deleteFile();
        item->setDownloadStatus (c.status);
        item->setBroken (true);

        actions->getSampleSelection().selectItem (item, true);
        // Where no question is expected the loop runs for the full 200 ms, giving a wrong one time
        // to appear. The result is not used, as the count below decides.
        runMessageLoopUntil ([this] { return ! fakeEditor().services.questions.empty(); }, c.asked ? generousWaitMs : 200);

        ASSERT_EQ (fakeEditor().services.questions.size(), c.asked ? 1u : 0u);

        if (c.asked)
        {
            EXPECT_EQ (fakeEditor().services.questions.back().okText, c.okText);
        }

        // Checked before the question is answered: the reset happens on asking, not on pressing
        // "Download".
        if (c.status == DownloadStatus::downloaded)
        {
            // Reset to online-only, in memory and stored, so later selections stay quiet.
            EXPECT_EQ (item->getDownloadStatus(), DownloadStatus::remote);
            EXPECT_FALSE (item->isBroken());
            EXPECT_EQ (queryText (databaseFile, "SELECT status FROM files WHERE id = " + std::to_string (item->getListId())), "5");
        }

        // Ignore changes nothing.
        if (c.asked)
            fakeEditor().services.answer (true);
    }
}

} // namespace vexa
