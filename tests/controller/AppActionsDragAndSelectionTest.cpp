/*
 * Runs a whole plug-in instance over real audio files and a real database and checks two features
 * that cross several services: the tempo reset of a multi-selection and the folder of rendered
 * files. Each test writes tones into a temporary folder, adds that folder as a library, drives the
 * instance through its own actions and reads the outcome from the sample list or the tables.
 * Analysis, rendering and folder sync finish later, so the tests run the message loop until a
 * condition holds. Services and settings are shared by the process, so the fixture clears them
 * before and after each test.
 */
#include "controller/AppActions.h"
#include "controller/DragActions.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SelectionJobs.h"
#include "controller/SharedServices.h"
#include "controller/RecordingFakes.h"
#include "engine/EngineTestFiles.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/FileSource.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace vexa
{

using namespace test;

namespace
{
// The upper limit for one wait on analysis, rendering or folder sync; a wait that runs out fails
// its assertion.
constexpr int analysisTimeoutMs = 30000;

// One instance as a host runs it, started on a fresh data folder; the test
// writes real audio files and adds them through the instance's own actions.
class InstanceWithAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the processor is made, so that the instance starts without libraries,
        // favourites or files from an earlier test.
        forgetEverything();
        processor = std::make_unique<TonalithPluginProcessor> (
            [] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (nullptr); },
            [] (TonalithPluginProcessor& p) { return new RecordingEditor (p); });
        // A fatal failure here makes GoogleTest skip the test body, so no test acts on an instance
        // that is still starting up. TearDown still runs.
        ASSERT_TRUE (runMessageLoopUntil ([this] { return ! processor->getController()->isStartingUp(); }));
        flushMessages();
        processor->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        // Lets go only of watched folders inside this test's temporary folder, which is deleted
        // with the fixture. Other watched folders stay as they are.
        for (const auto& watched : services->folderWatcher.getWatchedFolders())
            if (watched.isAChildOf (folder.get()))
                services->syncContents.stopWatching (watched);

        // The instance goes before the settings are put back and the database is closed, so no
        // controller is left working on them.
        processor.reset();
        // The settings outlive the fixture: without these two lines a later test could render into
        // a temporary folder that no longer exists.
        settings->useCustomRenderedFilesPath = false;
        settings->pathForRenderedFiles = SettingsState::getDefaultRenderedFilesPath();
        forgetEverything();
    }

    void forgetEverything()
    {
        // The database is closed before its folder is deleted, since some platforms refuse to
        // delete a file that is open. The flush at the end delivers the messages that clearing has
        // posted.
        services->dataService->close();
        services->library->clear();
        services->favourites->clear();
        getDataFolder().deleteRecursively();
        flushMessages();
    }

    AppActions& actions() { return controllerOf (*processor); }
    VexaModel& model() { return actions().getModel(); }

    // A folder of the disk added as a library, as the user adds one.
    void addLibrary (const juce::File& root)
    {
        ASSERT_TRUE (actions().getLibraryActions().addSource (root, {}));
        ASSERT_NE (services->library->findSourceByRoot (root), nullptr);
    }

    // The name goes into the SQL text as it is, so it must not contain a single quote. A result
    // that doesn't start with a number makes std::stoi throw, which fails the test.
    int fileId (const juce::String& name)
    {
        return std::stoi (queryText (getDatabaseFile(), "SELECT id FROM files WHERE name = '" + name.toStdString() + "'"));
    }

    std::string stored (const std::string& sql) { return queryText (getDatabaseFile(), sql); }

    // Walks the current result row by row and compares full paths, so two files with the same name
    // in different folders are told apart. Rows without an item are passed over; null means the
    // file is not in the result.
    std::shared_ptr<AudioLibraryItem> findInList (const juce::File& file)
    {
        auto& list = actions().getSampleList();

        for (int row = 0; row < list.getTotalSize(); ++row)
            if (auto item = list.getItem (row); item != nullptr && item->getFile() == file)
                return item;

        return nullptr;
    }

    juce::SharedResourcePointer<SharedServices> services;
    juce::SharedResourcePointer<SettingsState> settings;
    TempFolder folder;
    // Declared last, so it would also be destroyed first, ahead of the folder and the shared
    // services.
    std::unique_ptr<TonalithPluginProcessor> processor;
};

// The number of frames is seconds times rate: 1.6 s at 8000 Hz gives 12800 frames. The parent
// folder is created first because the libraries' folders don't exist until a file is written into
// them.
juce::File writeTone (const juce::File& file, double rate, int channels, double seconds)
{
    file.getParentDirectory().createDirectory();
    return writeWav (file, rate, channels, (juce::int64) (seconds * rate), sine (220.0, rate, 0.4f));
}
} // namespace

// The tempo reset of a multi-selection reads each sample's analysed length
// through the process's analysis: four beats over the sample's length.
TEST_F (InstanceWithAudio, AMultiSelectionTempoResetFollowsEachSamplesAnalysedLength)
{
    const auto loops = folder / "Loops";
    // The lengths differ so that each sample needs its own tempo; a reset that used one sample's
    // length for the whole selection would fail two of the cases.
    const struct { const char* name; double seconds; double tempo; } cases[] = {
        { "Three Seconds", 3.0, 80.0 },    // 60000 / 750
        { "Short One", 1.6, 150.0 },       // 60000 / 400
        { "Five Seconds", 5.0, 96.0 },     // 48, doubled into range
    };

    for (const auto& c : cases)
        writeTone (loops.getChildFile (juce::String (c.name) + ".wav"), 8000.0, 1, c.seconds);

    addLibrary (loops);
    actions().runAnalysisIfRequired();
    // The reset works from the stored length, so it must not run before each of the three files
    // has one.
    ASSERT_TRUE (runMessageLoopUntil ([this] {
        return stored ("SELECT count(*) FROM sample_meta WHERE length > 0") == "3";
    }, analysisTimeoutMs));

    FileIdSet ids;

    for (const auto& c : cases)
        ids.insert (fileId (juce::String (c.name) + ".wav"));

    ASSERT_TRUE (model().getMultipleSelectionModel()->addItems (ids));
    auto& jobs = actions().getSelectionJobs();
    // Puts the same wrong tempo on the three samples first. None of the expected values is 99, so
    // a correct tempo afterwards can only come from the reset.
    jobs.setBpmForSelection (99.0);
    ASSERT_EQ (stored ("SELECT count(*) FROM sample_meta WHERE tempo = 99.0"), "3");

    jobs.resetBpmForSelection();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto id = fileId (juce::String (c.name) + ".wav");
        EXPECT_DOUBLE_EQ (std::stod (stored ("SELECT tempo FROM sample_meta WHERE id = " + std::to_string (id))), c.tempo);
    }

    // The jobs must not leave the library marked as held once they are done.
    EXPECT_FALSE (services->library->isLibraryOperationHeld());
}

// Switching the custom folder on adds "Rendered files" once, through the
// library's own path; a processed drag moves its render there, the folder
// sync takes it into the library and the search finds it.
TEST_F (InstanceWithAudio, RenderedFilesBecomeALibraryThatIsWatchedAndSearched)
{
    const auto drums = folder / "Drums";
    const auto renders = folder / "Renders";
    const auto kick = writeTone (drums.getChildFile ("Kick 01.wav"), 48000.0, 2, 0.5);
    addLibrary (drums);

    // The path is set before the switch, because switching on is what creates the library at that
    // path.
    settings->pathForRenderedFiles = renders.getFullPathName();
    auto& drag = actions().getDragActions();
    drag.setUseCustomRenderedFilesPath (true);

    const auto rendered = services->library->findSourceByRoot (renders);
    ASSERT_NE (rendered, nullptr);
    EXPECT_EQ (rendered->getName(), "Rendered files");
    const auto watched = services->folderWatcher.getWatchedFolders();
    EXPECT_NE (std::find (watched.begin(), watched.end(), renders), watched.end());

    // The stereo kick is rendered for a processed drag and moved into the folder.
    actions().getSearchActions().setSearchText ("Kick");
    const auto item = findInList (kick);
    ASSERT_NE (item, nullptr);
    actions().getSampleSelection().selectItem (item, false);
    // The render is made after the selection, so the drag may start only once it is reported
    // ready.
    ASSERT_TRUE (runMessageLoopUntil ([&drag] { return drag.isDragReady(); }, analysisTimeoutMs));

    const auto dragged = drag.startDrag (false, *item);
    ASSERT_EQ (dragged.size(), 1);
    // The returned path already lies in the custom folder, so the move must be complete when
    // startDrag returns.
    const juce::File target (dragged[0]);
    EXPECT_EQ (target.getParentDirectory(), renders);
    EXPECT_TRUE (target.existsAsFile());

    // Counts by source id, so the original kick in the Drums library is left out.
    const auto renderedFiles = [this, &rendered] {
        return stored ("SELECT count(*) FROM files WHERE source_id = " + std::to_string (rendered->getId()));
    };
    ASSERT_TRUE (runMessageLoopUntil ([&renderedFiles] { return renderedFiles() == "1"; }, analysisTimeoutMs));

    // Searches again because the list still shows the result from before the render was added. The
    // original and its render both match the text.
    actions().getSearchActions().setSearchText ("Kick");
    EXPECT_NE (findInList (target), nullptr);
    EXPECT_NE (findInList (kick), nullptr);

    // A second drag takes the same file; a second switch adds no second library.
    EXPECT_EQ (drag.startDrag (false, *item), dragged);
    drag.setUseCustomRenderedFilesPath (false);
    drag.setUseCustomRenderedFilesPath (true);
    flushMessages();
    EXPECT_EQ (stored ("SELECT count(*) FROM filesources WHERE name = 'Rendered files'"), "1");
    // The two are Drums and the rendered files.
    EXPECT_EQ (services->library->getSources().size(), 2u);
    EXPECT_EQ (renderedFiles(), "1");
}

} // namespace vexa
